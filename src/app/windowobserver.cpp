#include "app/windowobserver.h"

#include "app/windowregistry.h"
#include "editing/Form2.h"
#include "platform/dialogs.h"
#include "platform/ui.h"
#include "reminders/frmReminder.h"
#include "store/programstate.h"
#include "views/frmMain.h"
#include "views/frmNotify.h"

namespace tw {

void WindowObserver::scanStarted(const QTime& time) { windows_.get<frmMain>().showScanTime(time); }

void WindowObserver::busy(bool busy) {
    if (busy)
        ui::setHourglass();
    else
        ui::restorePointer();
}

void WindowObserver::selectionCommandsEnabled(bool enabled) {
    windows_.get<frmMain>().setSelectionCommandsEnabled(enabled);
}

void WindowObserver::taskListEnabled(bool enabled) { windows_.get<frmMain>().setTaskListEnabled(enabled); }

void WindowObserver::caption(const QString& text) { windows_.get<frmMain>().setCaption(text); }

void WindowObserver::endTaskEnabled(bool enabled) { windows_.get<frmMain>().setEndTaskEnabled(enabled); }

void WindowObserver::waitSecondsCounted(int seconds) { windows_.get<frmMain>().showWaitSeconds(seconds); }

void WindowObserver::waitSecondsCleared() { windows_.get<frmMain>().clearWaitSeconds(); }

void WindowObserver::showReminder(const ReminderText& r) {
    windows_.get<frmReminder>().showReminder(r.subject, r.time, r.date, r.detail);
}

// A hidden properties dialog reads the table afresh, so that it shows the advanced task when
// it opens; an open one keeps what the user is editing.
void WindowObserver::advanceStarting(AdvanceKind kind) {
    if (windows_.isVisible<Form2>())
        return;
    ProgramState& state = windows_.state();
    if (kind == AdvanceKind::AfterRun && state.PropsCursor)
        state.PropsCursor->refresh();
    else
        windows_.get<Form2>().InitDB();
}

// After a run the dialog's boxes follow the task also while it is hidden; Advance All changes
// them only in an open dialog.
void WindowObserver::taskAdvanced(AdvanceKind kind, const QString& name, const QDate& date, const QTime& time) {
    Form2* properties = windows_.find<Form2>();
    if (!properties || (kind == AdvanceKind::AdvanceAll && !properties->isVisible()))
        return;
    properties->showNextLaunch(name, date, time);
}

void WindowObserver::missedTasksFound(const QList<MissedTask>& tasks) {
    frmNotify& notify = windows_.get<frmNotify>();
    notify.clearRows();
    for (const MissedTask& t : tasks)
        notify.addRow(t.name, t.date, t.time, t.id);
    if (!tasks.isEmpty())
        notify.show();
}

int WindowObserver::missedRowCount() {
    const frmNotify* notify = windows_.find<frmNotify>();
    return notify ? notify->rowCount() : 0;
}

std::optional<MissedTask> WindowObserver::missedRow(int row) {
    const frmNotify* notify = windows_.find<frmNotify>();
    if (!notify || row < 0 || row >= notify->rowCount())
        return std::nullopt;
    MissedTask task;
    task.name = notify->taskName(row);
    task.id = notify->taskId(row);
    return task;
}

void WindowObserver::missedRowAdvanced(int row, const QString& date, const std::optional<QString>& time) {
    frmNotify* notify = windows_.find<frmNotify>();
    if (!notify)
        return;
    notify->setRowDate(row, date);
    if (time)
        notify->setRowTime(row, *time);
}

void WindowObserver::taskListReplaced() { windows_.get<frmMain>().refreshList(); }

void WindowObserver::showError(const QString& text, const QString& title) {
    windows_.state().dialogs().messageBox(&windows_.get<frmMain>(), text, MbOk, title);
}

} // namespace tw
