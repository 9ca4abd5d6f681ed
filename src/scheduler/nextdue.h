#pragma once
// The task that the scan is to run next, for a front end that says what is coming.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace tw {

class TableCursor;

struct UpcomingTask {
    QString name;
    QDate date;  // NEXTDATE
    QTime time;  // NEXTTIME
};

// Walks `cursor` from its first record and returns the task with the earliest NEXTDATE and
// NEXTTIME from the current minute of `now` on, the first in table order among equals.
// Disabled tasks, spent once-only tasks and tasks whose minute has passed (they are missed,
// not due) do not count. Records without a valid date or time are passed over. Throws
// StoreError when the table cannot be read.
std::optional<UpcomingTask> nextDueTask(TableCursor& cursor, const QDateTime& now);

} // namespace tw
