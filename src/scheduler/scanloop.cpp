#include "scheduler/scanloop.h"

#include "app/windowregistry.h"
#include "platform/database.h"
#include "platform/ui.h"
#include "scheduler/frmNotify.h"
#include "scheduler/nextoccurrence.h"
#include "scheduler/runerror.h"
#include "scheduler/scanrhythm.h"
#include "scheduler/taskrunner.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"
#include "views/frmMain.h"

namespace tw {

namespace {

// Field names as QStrings once, for the walks that read them from every record.
struct ScanFields {
    QString disabled = QString::fromLatin1(field::DISABLED);
    QString nextDate = QString::fromLatin1(field::NEXTDATE);
    QString nextTime = QString::fromLatin1(field::NEXTTIME);
    QString freq = QString::fromLatin1(field::FREQ);
    QString lastResult = QString::fromLatin1(field::LASTRESULT);
};

const ScanFields& fields() {
    static const ScanFields names;
    return names;
}

int lastResultOf(const TableCursor& cursor) {
    const QVariant v = cursor.value(fields().lastResult);
    bool ok = false;
    const int result = v.toInt(&ok);
    return ok ? result : kResultPending;
}

} // namespace

namespace {

// isDue for the record a run has just left; a record deleted meanwhile is no longer due.
bool stillDue(const TableCursor& cursor, const QDateTime& now) {
    try {
        return isDue(cursor, now);
    } catch (const StoreError&) {
        return false;
    }
}

} // namespace

bool isDue(const TableCursor& cursor, const QDateTime& now) {
    // The most selective test first: the minute, unless the clock has just skipped minutes.
    const QTime time = storedTime(cursor.value(fields().nextTime));
    if (!textforms::sameDueMinute(time, now.time()) && !clockSkippedInto(now))
        return false;
    if (!comesDueIn(storedDate(cursor.value(fields().nextDate)), time, now))
        return false;
    if (flagField(cursor, fields().disabled))
        return false;
    return !isSpentOnceTask(textField(cursor, fields().freq), lastResultOf(cursor));
}

bool isMissed(const TableCursor& cursor, const QDateTime& now) {
    // The most selective test first: a date still to come.
    const QDate date = storedDate(cursor.value(fields().nextDate));
    if (!date.isValid() || date > now.date())
        return false;
    const QTime time = storedTime(cursor.value(fields().nextTime));
    if (!time.isValid() || (date == now.date() && now.time() < time))
        return false;
    if (flagField(cursor, fields().disabled))
        return false;
    if (textField(cursor, fields().freq) == QLatin1String(freq::Once) && lastResultOf(cursor) != kResultPending)
        return false;
    return true;
}

ScanLoop::ScanLoop(ProgramState& state, WindowRegistry& windows) : state_(state), windows_(windows) {}

void ScanLoop::tick() {
    frmMain& main = windows_.get<frmMain>();

    state_.EndTaskRequested = false;
    state_.ScanInProgress = true;
    main.showScanTime(state_.clock().time());
    main.Timer1().setInterval(0);  // no tick starts while this one runs
    ui::yield();

    QString taskName;
    try {
        state_.ensureOpen(state_.ScanCursor);
        // A task list restored or copied in while we run is the one to scan and show.
        if (state_.reopenIfReplaced())
            main.refreshList();
        TableCursor& cursor = *state_.ScanCursor;
        const QDateTime now = state_.clock().now();
        bool followUp = false;
        // One task per tick: the first due one in table order.
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
            if (!isDue(cursor, now))
                continue;
            taskName = textField(cursor, field::TASKNAME);
            runDueTask(main, cursor);
            // Others may be due in the same minute: the next tick comes soon. A task that is
            // still due (its code is unknown, so it did not move on) does not hurry the scan.
            followUp = !stillDue(cursor, now);
            break;
        }

        ui::restorePointer();
        main.setTaskListEnabled(true);
        main.Timer1().setInterval(state_.ScanIntervalMs);
        if (followUp)
            main.Timer1().shortenCountdown(kFollowUpTickMs);

        if (!state_.NotifyPending && !state_.PropertiesOpen && !state_.ReminderShowing && state_.RetroScanEnabled)
            listMissedTasks();

        main.restoreCaption();
        state_.ScanInProgress = false;
        state_.RecordBusy = false;
    } catch (...) {
        endRunWithError(state_, main, taskName, std::current_exception());
    }
}

void ScanLoop::runDueTask(frmMain& main, TableCursor& cursor) {
    ui::setHourglass();
    main.setSelectionCommandsEnabled(false);
    main.setTaskListEnabled(false);

    cursor.edit();
    cursor.setValue(field::LASTTRY, state_.clock().today());
    cursor.update();

    TaskRunner(state_, windows_).run(cursor, RunOptions::scheduled());
}

void ScanLoop::listMissedTasks() {
    TableCursor& cursor = *state_.ScanCursor;
    frmNotify& notify = windows_.get<frmNotify>();
    notify.clearRows();
    const QDateTime now = state_.clock().now();
    bool found = false;
    for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
        if (!isMissed(cursor, now))
            continue;
        found = true;
        notify.addRow(textField(cursor, field::TASKNAME), textforms::shortDate(dateField(cursor, field::NEXTDATE)),
                      textforms::longTime(timeField(cursor, field::NEXTTIME)), cursor.currentId());
        state_.ScanInProgress = false;
        state_.NotifyPending = true;
    }
    if (found)
        notify.show();
}

} // namespace tw
