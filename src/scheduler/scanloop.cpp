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
#include "store/scanquery.h"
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

namespace {

// True when the queued `task` may still run: its record is there, enabled, not a spent
// once-only task, and its next date and time are those it was found due with (a record run,
// advanced or edited since is left alone).
bool stillWaiting(TableCursor& cursor, const DueTask& task) {
    if (!cursor.moveToId(task.id))
        return false;
    if (storedDate(cursor.value(fields().nextDate)) != task.date ||
        storedTime(cursor.value(fields().nextTime)) != task.time)
        return false;
    if (flagField(cursor, fields().disabled))
        return false;
    return !isSpentOnceTask(textField(cursor, fields().freq), lastResultOf(cursor));
}

// Minutes since the epoch of local time, to tell whether two moments share a minute.
qint64 minuteOf(const QDateTime& t) {
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())).toSecsSinceEpoch() / 60;
}

} // namespace

ScanLoop::ScanLoop(SchedulerEngine& engine) : engine_(engine) {}

void ScanLoop::tick() {
    ProgramState& state = engine_.state();
    RunObserver& observer = engine_.observer();
    Timer& timer1 = engine_.Timer1();
    const bool followUp = std::exchange(followUpPending_, false);

    state.EndTaskRequested = false;
    state.ScanInProgress = true;
    observer.scanStarted(state.clock().time());
    timer1.setInterval(0);  // no tick starts while this one runs
    ui::yield();

    try {
        state.ensureOpen(state.ScanCursor);
        // A task list restored or copied in while we run is the one to scan and show; the
        // tasks waiting from the old file are not its tasks.
        const bool replaced = state.reopenIfReplaced();
        if (replaced) {
            engine_.runQueue().clear();
            observer.taskListReplaced();
        }
        TableCursor& cursor = *state.ScanCursor;
        const QDateTime now = state.clock().now();
        // A tick that only follows up on the tasks still waiting finds nothing new in the
        // minute the last walk saw; in a new minute, or in a new file, it looks again.
        if (replaced || !followUp || minuteOf(now) != lastWalkMinute_) {
            queueDueTasks(cursor, now);
            lastWalkMinute_ = minuteOf(now);
        }
        const bool failed = runWaitingTasks(cursor);

        if (failed) {
            restoreAfterFailedRun(engine_);
        } else {
            observer.busy(false);
            observer.taskListEnabled(true);
            timer1.setInterval(state.ScanIntervalMs);
        }
        // Tasks left waiting by the limit get the next tick soon.
        if (!engine_.runQueue().isEmpty()) {
            timer1.shortenCountdown(kFollowUpTickMs);
            followUpPending_ = true;
        }
        if (failed)
            return;

        if (!state.NotifyPending && !state.PropertiesOpen && !state.ReminderShowing && state.RetroScanEnabled)
            listMissedTasks();

        observer.caption(QString::fromLatin1(kNormalCaption));
        state.ScanInProgress = false;
        state.RecordBusy = false;
    } catch (...) {
        endRunWithError(engine_, QString(), std::current_exception());
    }
}

void ScanLoop::queueDueTasks(TableCursor& cursor, const QDateTime& now) {
    RunQueue& queue = engine_.runQueue();
    for (moveToDueCandidates(cursor, now, clockSkippedInto(now)); !cursor.eof(); cursor.moveNext()) {
        if (isDue(cursor, now))
            queue.add({storedDate(cursor.value(fields().nextDate)), storedTime(cursor.value(fields().nextTime)),
                       cursor.currentId()});
    }
}

bool ScanLoop::runWaitingTasks(TableCursor& cursor) {
    RunQueue& queue = engine_.runQueue();
    bool failed = false;
    for (int started = 0; started < kStartsPerTick && !queue.isEmpty();) {
        const DueTask task = *queue.takeFirst();
        QString taskName;
        try {
            if (!stillWaiting(cursor, task))
                continue;
            taskName = textField(cursor, field::TASKNAME);
            ++started;
            runDueTask(cursor);
        } catch (...) {
            // The run is over; the others still get their turn. While its minute lasts, a
            // later tick finds the failed task due again and tries it again.
            if (cursor.isOpen() && cursor.isEditing())
                cursor.cancelUpdate();
            reportRunFailure(engine_, taskName, std::current_exception());
            failed = true;
        }
    }
    return failed;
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
    const RunQueue& queue = engine_.runQueue();
    const QDateTime now = state.clock().now();
    QList<MissedTask> missed;
    for (moveToMissedCandidates(cursor, now); !cursor.eof(); cursor.moveNext()) {
        // A task waiting for its turn is late, not missed.
        if (!isMissed(cursor, now) || queue.contains(cursor.currentId()))
            continue;
        missed.append({textField(cursor, field::TASKNAME), textforms::shortDate(dateField(cursor, field::NEXTDATE)),
                       textforms::longTime(timeField(cursor, field::NEXTTIME)), cursor.currentId()});
        state.ScanInProgress = false;
        state.NotifyPending = true;
    }
    engine_.observer().missedTasksFound(missed);
}

} // namespace tw
