#include "reminders/frmSnooze.h"

#include "ui_frmSnooze.h"

#include "editing/Form2.h"
#include "platform/accessible.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/ui.h"
#include "reminders/frmReminder.h"
#include "scheduler/nextoccurrence.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "app/windowregistry.h"

#include <QPointer>
#include <QShowEvent>

namespace tw {

namespace {

// What a choice does: one step of a frequency rule with a count, from the current time
// (minutes) or from the stored next date and time (the rest). Only minutes and hours change
// the time of day.
struct Choice {
    QRadioButton* Ui::frmSnooze::*button;
    enum From { CurrentTime, StoredMoment } from;
    const char* freq;
    int count;
    bool setsTime;
};

// In the order in which they are tested; the first selected one wins.
const Choice kChoices[] = {
    {&Ui::frmSnooze::opt1min, Choice::CurrentTime, freq::Minutes, 1, true},
    {&Ui::frmSnooze::opt5min, Choice::CurrentTime, freq::Minutes, 5, true},
    {&Ui::frmSnooze::opt30min, Choice::CurrentTime, freq::Minutes, 30, true},
    {&Ui::frmSnooze::opt1hour, Choice::StoredMoment, freq::Hourly, 1, true},
    {&Ui::frmSnooze::opt3hours, Choice::StoredMoment, freq::Hourly, 3, true},
    {&Ui::frmSnooze::opt1day, Choice::StoredMoment, freq::Daily, 1, false},
    {&Ui::frmSnooze::opt1week, Choice::StoredMoment, freq::Weekly, 1, false},
    {&Ui::frmSnooze::opt1month, Choice::StoredMoment, freq::Monthly, 1, false},
};

// The time in whole minutes, as its "hh:nn AM/PM" text holds it.
QTime toMinute(const QTime& time) { return QTime(time.hour(), time.minute()); }

} // namespace

frmSnooze::frmSnooze(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::frmSnooze>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
    // The choices exclude each other, yet each is a stop of its own for Tab, in the order of
    // the table: a group of exclusive radio buttons would be a single stop.
    for (const Choice& choice : kChoices) {
        QRadioButton* button = ui.get()->*choice.button;
        button->setAutoExclusive(false);
        accessible::setRadioRole(button);
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (!on)
                return;
            for (const Choice& other : kChoices)
                if (QRadioButton* b = ui.get()->*other.button; b != button)
                    b->setChecked(false);
        });
    }
}

frmSnooze::~frmSnooze() = default;

void frmSnooze::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Taken now: the main list may change SelectedTaskName while the dialog is open.
    taskName_ = state_.SelectedTaskName;
    ui::centre(this);
}

void frmSnooze::on_cmdCancel_clicked() { reject(); }

void frmSnooze::on_cmdOK_clicked() {
    const Choice* chosen = nullptr;
    for (const Choice& choice : kChoices)
        if ((ui.get()->*choice.button)->isChecked()) {
            chosen = &choice;
            break;
        }

    std::unique_ptr<Database> database;
    std::unique_ptr<TableCursor> tasks;
    Occurrence next;
    try {
        database = Database::open(state_.databasePath());
        tasks = database->openTable(QString::fromLatin1(kTasksTable));
        tasks->moveFirst();
        while (!tasks->eof() && textField(*tasks, field::TASKNAME) != taskName_)
            tasks->moveNext();
        if (tasks->eof()) {
            // Renamed or deleted meanwhile: nothing to snooze; the reminder stays.
            reject();
            return;
        }

        tasks->edit();
        if (textField(*tasks, field::FREQ) == QLatin1String(freq::Once))
            tasks->setValue(field::LASTRESULT, kResultPending);
        if (chosen) {
            next.date = dateField(*tasks, field::NEXTDATE);
            next.time = chosen->from == Choice::CurrentTime ? toMinute(state_.clock().time())
                                                            : timeField(*tasks, field::NEXTTIME);
            advanceOccurrence(QString::fromLatin1(chosen->freq), chosen->count, next);
            tasks->setValue(field::NEXTDATE, next.date);
            if (chosen->setsTime)
                tasks->setValue(field::NEXTTIME, toMinute(next.time));
        }
        tasks->update();
    } catch (const std::exception&) {
        if (tasks && tasks->isOpen() && tasks->isEditing())
            tasks->cancelUpdate();
        state_.dialogs().messageBox(this, QString::fromLatin1(kSnoozeWriteFailedMessage), MbOk);
        return;
    }

    // An open properties dialog on this task shows the new date and time.
    if (chosen && chosen->from == Choice::StoredMoment)
        if (Form2* properties = windows_.find<Form2>())
            properties->showNextLaunch(taskName_, next.date, toMinute(next.time));

    QPointer<frmSnooze> self(this);
    ui::yield();
    if (frmReminder* reminder = windows_.find<frmReminder>())
        reminder->accept();
    tasks.reset();
    database.reset();
    if (self)
        accept();
}

} // namespace tw
