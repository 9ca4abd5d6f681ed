#include "app/failurenotifier.h"

#include "platform/notifications.h"
#include "store/programstate.h"

#include <QWidget>

namespace tw {

FailureNotifier::FailureNotifier(ProgramState& state, const QWidget& main, Notifications& notifications)
    : state_(state), main_(main), notifications_(notifications) {
    state_.runFailed = [this](const QString& title, const QString& text) { runFailed(title, text); };
}

FailureNotifier::~FailureNotifier() { state_.runFailed = nullptr; }

void FailureNotifier::runFailed(const QString& title, const QString& text) {
    if (!main_.isVisible() || main_.isMinimized())
        notifications_.notify(title, text);
}

} // namespace tw
