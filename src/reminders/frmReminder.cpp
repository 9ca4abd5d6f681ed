#include "reminders/frmReminder.h"

#include "ui_frmReminder.h"

#include "editing/Form2.h"
#include "platform/accessible.h"
#include "platform/dialogs.h"
#include "platform/ui.h"
#include "reminders/frmSnooze.h"
#include "store/programstate.h"
#include "app/windowregistry.h"
#include "scheduler/engine.h"

#include <QPointer>

namespace tw {

frmReminder::frmReminder(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::frmReminder>()) {
    ui->setupUi(this);
    accessible::setRole(this, QAccessible::AlertMessage);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
}

frmReminder::~frmReminder() {
    if (isVisible())
        state_.ReminderShowing = false;
}

void frmReminder::fill(const QString& subject, const QString& time, const QString& date, const QString& detail) {
    ui->lblSubject->setText(subject);
    ui->lblTime->setText(time);
    ui->lblDate->setText(date);
    ui->txtDetail->setPlainText(detail);
    // What a screen reader says as the reminder appears.
    QStringList said{ui->Label1->text(), ui->Label4->text() + QLatin1Char(' ') + subject + QLatin1Char('.'),
                     ui->Label3->text() + QLatin1Char(' ') + date + QLatin1Char('.'),
                     ui->Label2->text() + QLatin1Char(' ') + time + QLatin1Char('.')};
    if (!detail.isEmpty())
        said << detail;
    setAccessibleDescription(said.join(QLatin1Char(' ')));
}

void frmReminder::showReminder(const QString& subject, const QString& time, const QString& date,
                               const QString& detail) {
    // Filled first, so that the reminder is readable behind a message about its position.
    fill(subject, time, date, detail);
    if (isVisible())
        accessible::alert(this);  // the new reminder overwrites the one on screen
    show();
}

// A scan that shows the reminder does not wait for this message: it comes once the scan ends.
void frmReminder::topmostMessage(const char* text) {
    const QString message = QString::fromLatin1(text);
    const QPointer<frmReminder> self(this);
    Dialogs& dialogs = state_.dialogs();
    windows_.engine().showWhenIdle(message, [&dialogs, self, message] {
        dialogs.messageBox(self.data(), message, MbIconExclamation, QStringLiteral("Tickwell"));
    });
}

void frmReminder::setVisible(bool visible) {
    if (changingOnTop_ || (visible && isVisible())) {
        QDialog::setVisible(visible);
        return;
    }
    if (!visible) {
        QDialog::setVisible(false);
        state_.ReminderShowing = false;
        return;
    }
    state_.ReminderShowing = true;
    // Asked before the window is mapped, so that the window system maps it on top at once.
    const bool onTop = ui::keepOnTop(this);
    QDialog::setVisible(true);
    ui::centre(this);
    ui->cmdOK->setFocus();
    accessible::alert(this);
    if (!onTop)
        topmostMessage(kTopmostFailedMessage);
}

void frmReminder::on_cmdOK_clicked() { accept(); }

void frmReminder::on_cmdSnooze_clicked() {
    changingOnTop_ = true;
    const bool reset = ui::resetOnTop(this);
    changingOnTop_ = false;
    if (!reset)
        topmostMessage(kTopmostResetFailedMessage);
    state_.SelectedTaskName = ui->lblSubject->text();
    frmSnooze& snooze = windows_.get<frmSnooze>();
    snooze.show();
    snooze.raise();
    snooze.activateWindow();
}

void frmReminder::on_cmdReSchedule_clicked() {
    state_.SelectedTaskName = ui->lblSubject->text();
    Form2& properties = windows_.get<Form2>();
    properties.Do_Resched();
    properties.show();
    accept();
}

} // namespace tw
