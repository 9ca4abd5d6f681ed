#include "scheduler/scanloop.h"

#include "platform/database.h"
#include "platform/eventloop.h"
#include "scheduler/engine.h"
#include "scheduler/nextoccurrence.h"
#include "scheduler/runerror.h"
#include "scheduler/runobserver.h"
#include "scheduler/scanrhythm.h"
#include "scheduler/taskrunner.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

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
    // The most selective test first: the minute.
    if (!textforms::sameDueMinute(storedTime(cursor.value(fields().nextTime)), now.time()))
        return false;
    if (storedDate(cursor.value(fields().nextDate)) != now.date())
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

ScanLoop::ScanLoop(SchedulerEngine& engine) : engine_(engine) {}

void ScanLoop::tick() {
    ProgramState& state = engine_.state();
    RunObserver& observer = engine_.observer();
    Timer& timer1 = engine_.Timer1();

    state.EndTaskRequested = false;
    state.ScanInProgress = true;
    observer.scanStarted(state.clock().time());
    timer1.setInterval(0);  // no tick starts while this one runs
    ui::yield();

    QString taskName;
    try {
        state.ensureOpen(state.ScanCursor);
        TableCursor& cursor = *state.ScanCursor;
        const QDateTime now = state.clock().now();
        bool followUp = false;
        // One task per tick: the first due one in table order.
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
            if (!isDue(cursor, now))
                continue;
            taskName = textField(cursor, field::TASKNAME);
            runDueTask(cursor);
            // Others may be due in the same minute: the next tick comes soon. A task that is
            // still due (its code is unknown, so it did not move on) does not hurry the scan.
            followUp = !stillDue(cursor, now);
            break;
        }

        observer.busy(false);
        observer.taskListEnabled(true);
        timer1.setInterval(state.ScanIntervalMs);
        if (followUp)
            timer1.shortenCountdown(kFollowUpTickMs);

        if (!state.NotifyPending && !state.PropertiesOpen && !state.ReminderShowing && state.RetroScanEnabled)
            listMissedTasks();

        observer.caption(QString::fromLatin1(kNormalCaption));
        state.ScanInProgress = false;
        state.RecordBusy = false;
    } catch (...) {
        endRunWithError(engine_, taskName, std::current_exception());
    }
}

void ScanLoop::runDueTask(TableCursor& cursor) {
    ProgramState& state = engine_.state();
    RunObserver& observer = engine_.observer();
    observer.busy(true);
    observer.selectionCommandsEnabled(false);
    observer.taskListEnabled(false);

    cursor.edit();
    cursor.setValue(field::LASTTRY, state.clock().today());
    cursor.update();

    TaskRunner(engine_).run(cursor, RunOptions::scheduled());
}

void ScanLoop::listMissedTasks() {
    ProgramState& state = engine_.state();
    TableCursor& cursor = *state.ScanCursor;
    const QDateTime now = state.clock().now();
    QList<MissedTask> missed;
    for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
        if (!isMissed(cursor, now))
            continue;
        missed.append({textField(cursor, field::TASKNAME), textforms::shortDate(dateField(cursor, field::NEXTDATE)),
                       textforms::longTime(timeField(cursor, field::NEXTTIME)), cursor.currentId()});
        state.ScanInProgress = false;
        state.NotifyPending = true;
    }
    engine_.observer().missedTasksFound(missed);
}

} // namespace tw
