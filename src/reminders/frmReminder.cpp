#include "reminders/frmReminder.h"

#include "ui_frmReminder.h"

#include "platform/dialogs.h"
#include "platform/ui.h"
#include "store/programstate.h"

#include <QCloseEvent>
#include <QShowEvent>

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

void frmReminder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keeping the window on top shows it once more; that showing is part of this opening.
    if (opening_ || event->spontaneous())
        return;
    opening_ = true;
    state_.ReminderShowing = true;
    ui::centre(this);
    if (!ui::keepOnTop(this))
        state_.dialogs().messageBox(this, QString::fromLatin1(kTopmostFailedMessage), MbIconExclamation,
                                    QStringLiteral("Tickwell"));
    opening_ = false;
}

void frmReminder::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        state_.ReminderShowing = false;
}

} // namespace tw
