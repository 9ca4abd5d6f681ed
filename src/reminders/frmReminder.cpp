#include "reminders/frmReminder.h"

#include "ui_frmReminder.h"

#include "platform/dialogs.h"
#include "platform/ui.h"
#include "store/programstate.h"

#include <QCloseEvent>

namespace tw {

frmReminder::frmReminder(ProgramState& state, WindowRegistry&) : state_(state), ui(std::make_unique<Ui::frmReminder>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
}

frmReminder::~frmReminder() = default;

void frmReminder::fill(const QString& subject, const QString& time, const QString& date, const QString& detail) {
    ui->lblSubject->setText(subject);
    ui->lblTime->setText(time);
    ui->lblDate->setText(date);
    ui->txtDetail->setPlainText(detail);
}

void frmReminder::setVisible(bool visible) {
    if (!visible || isVisible()) {
        QWidget::setVisible(visible);
        return;
    }
    state_.ReminderShowing = true;
    // Asked before the window is mapped, so that the window system maps it on top at once.
    const bool onTop = ui::keepOnTop(this);
    QWidget::setVisible(true);
    ui::centre(this);
    if (!onTop)
        state_.dialogs().messageBox(this, QString::fromLatin1(kTopmostFailedMessage), MbIconExclamation,
                                    QStringLiteral("Tickwell"));
}

void frmReminder::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        state_.ReminderShowing = false;
}

} // namespace tw
