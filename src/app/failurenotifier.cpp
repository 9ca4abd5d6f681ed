#include "app/failurenotifier.h"

#include "platform/dialogs.h"
#include "platform/notifications.h"
#include "scheduler/engine.h"

#include <QWidget>

namespace tw {

FailureNotifier::FailureNotifier(SchedulerEngine& engine, const QWidget& main, Notifications& notifications)
    : engine_(engine), main_(main), notifications_(notifications) {
    engine_.addListener(this);
}

FailureNotifier::~FailureNotifier() { engine_.removeListener(this); }

// A message without a title is shown as "Tickwell", like its message box.
void FailureNotifier::showError(const QString& text, const QString& title) {
    if (!main_.isVisible() || main_.isMinimized())
        notifications_.notify(title.isEmpty() ? QString::fromLatin1(kApplicationTitle) : title, text);
}

} // namespace tw
