#pragma once
// One tick of the scan timer: finds the tasks due in the current minute, runs those waiting in
// due order (up to a limit per tick; the rest follow in the next ticks, a second apart),
// advances each and, when asked, lists the missed tasks.

#include <QDateTime>

namespace tw {

class SchedulerEngine;
class TableCursor;

// True when the current record is due at `now`: not disabled, not a spent once-only task,
// NEXTTIME in the same minute of the 12-hour clock and half of the day, NEXTDATE today.
// A record whose next date or time cannot be read is not due.
bool isDue(const TableCursor& cursor, const QDateTime& now);

// True when the current record is missed at `now`: not disabled, not a once-only task that
// has run or been started (only LASTRESULT -1 counts), and NEXTDATE before today or today
// with NEXTTIME at or before the current time. A record whose next date or time cannot be
// read is not listed.
bool isMissed(const TableCursor& cursor, const QDateTime& now);

class ScanLoop {
public:
    explicit ScanLoop(SchedulerEngine& engine);
    // Runs one tick. Every failure ends in the run's error path; nothing escapes.
    void tick();

private:
    void queueDueTasks(TableCursor& cursor, const QDateTime& now);
    // Returns true when a run failed.
    bool runWaitingTasks(TableCursor& cursor);
    void runDueTask(TableCursor& cursor);
    void listMissedTasks();

    SchedulerEngine& engine_;
    bool followUpPending_ = false;
    qint64 lastWalkMinute_ = -1;
};

} // namespace tw
