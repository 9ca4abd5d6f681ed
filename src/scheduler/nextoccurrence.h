#pragma once
// The next date and time of a task after it has had its turn, from its stored next date and
// time, frequency code and interval; never from the clock.
//
// Rules beyond the plain step per code:
// - An interval below 1 (0 passes the dialogs) counts as 1, so no task stays where it is.
// - "MN" and "HO" carry every whole day they pass into the date (10:00 PM plus 50 hours is
//   12:00 AM three dates on). "MN" keeps the seconds of the time; "HO" sets them to 0, as its
//   new time is written in hours and minutes (10:59:30 PM plus 1 hour is 11:59:00 PM).
// - "ON" moves the time one minute back and marks the task spent (LASTRESULT 0). From
//   12:00 AM that is 11:59 PM of the same date, a minute still to come, so the scan's due
//   test must also check isSpentOnceTask() and pass over a spent task.
// - Daylight saving: the stored date and time are the local clock's. A minute that the clock
//   skips when it springs forward comes due at the first minute after the gap (02:30 runs at
//   03:00). "MN" and "HO" steps that land in the gap move on by the gap's length, the time that
//   really passed (01:30 plus 1 hour is 03:30); "ON" lands on the last minute before it. The
//   other codes keep the task's time of day, so a daily 02:30 task is stored at 02:30 on the
//   night of the change, runs at 03:00 and is at 02:30 again the next day. In the hour that the
//   clock repeats when it falls back, each minute of the local clock comes due once.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace tw {

class TableCursor;

// The part of a task that one step changes.
struct Occurrence {
    QDate date;                     // NEXTDATE
    QTime time;                     // NEXTTIME
    std::optional<int> lastResult;  // set when the step sets LASTRESULT ("ON")
};

// Moves `occ` one step by `freq` and `interval`. Returns false, changing nothing, for a code
// that is not one of the eleven. Throws StoreError when `occ` holds no valid date or time, or
// when the step would leave the calendar of stored dates (years 1 to 9999), changing nothing.
bool advanceOccurrence(const QString& freq, int interval, Occurrence& occ);

// True for a once-only task that has run: it is never due again.
bool isSpentOnceTask(const QString& freq, int lastResult);

// True when the local clock shows `date` and `time` (to the second) at some moment.
bool existsOnLocalClock(const QDate& date, const QTime& time);
// The moment at which a task stored at `date` and `time` comes due: that local time itself,
// or for a time the clock skips, the first minute after the skip. Invalid for invalid input.
QDateTime dueMoment(const QDate& date, const QTime& time);
// True when the local clock jumped forward into the minute of `now` (springing forward), so
// that the minutes it skipped come due now.
bool clockSkippedInto(const QDateTime& now);
// True when a task stored at `date` and `time` comes due in the minute of `now` (the same
// hour and minute; seconds play no part).
bool comesDueIn(const QDate& date, const QTime& time, const QDateTime& now);

// Applies one step to the current record of `cursor`, which must be in edit mode: reads FREQ,
// INTERVAL (not for "ON"), NEXTDATE and NEXTTIME, assigns NEXTDATE and NEXTTIME (and
// LASTRESULT for "ON") and does not commit. A record with an unknown code is left as it is.
// Throws StoreError for an empty or non-numeric INTERVAL or an unusable date or time; the
// record's fields are then unassigned, and the caller cancels the edit.
void AdvanceNextOccurrence(TableCursor& cursor);

// Edits the current record of `cursor`, applies AdvanceNextOccurrence and commits. On a
// failure the edit is dropped, so the task keeps its old values, and the error propagates.
void advanceAndCommit(TableCursor& cursor);

} // namespace tw
