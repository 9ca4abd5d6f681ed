#include "reminders/frmReminderSetup.h"

#include "ui_frmReminderSetup.h"

#include "editing/frmFreq.h"
#include "editing/pickers.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"
#include "views/frmMain.h"
#include "app/windowregistry.h"

namespace tw {

frmReminderSetup::frmReminderSetup(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::frmReminderSetup>()) {
    ui->setupUi(this);
    const QDateTime now = state_.clock().now();
    ui->txtNewDate->setText(textforms::dateMmDdYy(now.date()));
    ui->txtNewTime->setText(textforms::timeHhNnAmPm(now.time()));
    ui->txtInterval->setInputMask(QString::fromLatin1(textforms::kCountMask));
    ui->txtInterval->setText(QStringLiteral("1"));  // shown "1__"
}

frmReminderSetup::~frmReminderSetup() = default;

void frmReminderSetup::showModeless() {
    show();
    if (!centred_) {
        ui::centre(this);
        centred_ = true;
    }
    raise();
    activateWindow();
}

void frmReminderSetup::showFrequency(const QString& caption, const QString& interval) {
    ui->lblFreq->setText(caption);
    ui->txtInterval->setText(interval);
}

void frmReminderSetup::reject() {
    QDialog::reject();
    deleteLater();
}

void frmReminderSetup::on_cmdCancel_clicked() { reject(); }

void frmReminderSetup::on_Command1_clicked() { windows_.get<frmFreq>().showModeless(); }

void frmReminderSetup::on_cmdSetDate_clicked() {
    ui::setHourglass();
    openPicker(Picker::frmCal4Rem, state_, this, [this](const QString& date) { ui->txtNewDate->setText(date); });
    ui::restorePointer();
}

void frmReminderSetup::on_cmdSetTime_clicked() {
    ui::setHourglass();
    openPicker(Picker::frmRemClock, state_, this, [this](const QString& time) { ui->txtNewTime->setText(time); });
    ui::restorePointer();
}

void frmReminderSetup::on_cmdOK_clicked() {
    if (!SaveReminder())
        return;
    ui::yield();
    QDialog::accept();
    deleteLater();
    frmMain& main = windows_.get<frmMain>();
    if (state_.TaskListEmpty)
        main.liftEmptyList();
    main.refreshList();
}

bool frmReminderSetup::SaveReminder() {
    const QString subject = ui->txtRegarding->text();
    if (subject.isEmpty()) {
        state_.dialogs().messageBox(this, QString::fromLatin1(kNoSubjectMessage), MbOk,
                                    QString::fromLatin1(kNoSubjectTitle));
        ui->txtRegarding->setFocus();
        return false;
    }
    // An emptied interval box is bad input of its own, not a date problem.
    const QString intervalDigits = textforms::countDigits(ui->txtInterval->text());
    if (intervalDigits.isEmpty()) {
        state_.dialogs().messageBox(this, QString::fromLatin1(kNoIntervalMessage), MbOk);
        ui->txtInterval->setFocus();
        return false;
    }

    const QDate today = state_.clock().today();
    const QString dateShown = ui->txtNewDate->displayText();
    const QString timeShown = ui->txtNewTime->displayText();
    const QString detail = ui->txtDetail->toPlainText();
    // Reading the frequency dialog creates it in its opening state (Once) when it was never shown.
    const QString code = windows_.get<frmFreq>().firstSelectedCode(
        {FreqOption::Once, FreqOption::Minutes, FreqOption::Hourly, FreqOption::Daily, FreqOption::Weekends,
         FreqOption::Weekdays, FreqOption::Weekly, FreqOption::BiWeekly, FreqOption::Monthly,
         FreqOption::Quarterly, FreqOption::Yearly});

    std::unique_ptr<Database> db;
    std::unique_ptr<TableCursor> tasks;
    try {
        db = Database::open(state_.databasePath());
        tasks = db->openTable(QString::fromLatin1(kTasksTable));
        tasks->addNew();
        tasks->setValue(field::TASKNAME, subject);
        tasks->setValue(field::DETAIL, detail.isEmpty() ? QVariant() : QVariant(detail));
        tasks->setValue(field::CMDLINE, QStringLiteral("N/A"));
        tasks->setValue(field::FREQ, code);
        if (code == QLatin1String(freq::Once))
            tasks->setValue(field::LASTRESULT, kResultPending);
        tasks->setValue(field::INTERVAL, intervalDigits.toInt());
        const QTime time = enteredTime(timeShown);
        const QDate date = enteredDate(dateShown, today);
        tasks->setValue(field::FIRSTTIME, time);
        tasks->setValue(field::FIRSTDATE, date);
        tasks->setValue(field::LASTTRY, today);
        tasks->setValue(field::CREATEDATE, today);
        tasks->setValue(field::NEXTDATE, date);
        tasks->setValue(field::NEXTTIME, time);
        tasks->setValue(field::TYPE, kReminderType);
        tasks->update();
    } catch (const StoreError&) {
        // The new record is abandoned; every entry stays as the user made it.
        if (tasks && tasks->isEditing())
            tasks->cancelUpdate();
        state_.dialogs().messageBox(this, QString::fromLatin1(kInvalidReminderDateMessage), MbOk,
                                    QString::fromLatin1(kInvalidDateTitle));
        ui->cmdSetDate->setFocus();
        return false;
    }
    return true;
}

} // namespace tw
