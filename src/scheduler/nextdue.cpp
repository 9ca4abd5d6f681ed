#include "scheduler/nextdue.h"

#include "platform/database.h"
#include "scheduler/nextoccurrence.h"
#include "store/taskrecord.h"

namespace tw {

namespace {

int lastResultOf(const TableCursor& cursor) {
    bool ok = false;
    const int result = cursor.value(QString::fromLatin1(field::LASTRESULT)).toInt(&ok);
    return ok ? result : kResultPending;
}

// The start of the minute of `time`: the scan matches tasks by their minute alone.
QDateTime minuteOf(const QDate& date, const QTime& time) {
    return QDateTime(date, QTime(time.hour(), time.minute()));
}

} // namespace

std::optional<UpcomingTask> nextDueTask(TableCursor& cursor, const QDateTime& now) {
    const QString nextDate = QString::fromLatin1(field::NEXTDATE);
    const QString nextTime = QString::fromLatin1(field::NEXTTIME);
    const QString disabled = QString::fromLatin1(field::DISABLED);
    const QString freq = QString::fromLatin1(field::FREQ);
    const QDateTime from = minuteOf(now.date(), now.time());

    std::optional<UpcomingTask> next;
    QDateTime nextAt;
    for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
        const QDate date = storedDate(cursor.value(nextDate));
        if (!date.isValid() || date < from.date() || (next && date > nextAt.date()))
            continue;
        const QTime time = storedTime(cursor.value(nextTime));
        if (!time.isValid())
            continue;
        const QDateTime at = minuteOf(date, time);
        if (at < from || (next && at >= nextAt))
            continue;
        if (flagField(cursor, disabled) || isSpentOnceTask(textField(cursor, freq), lastResultOf(cursor)))
            continue;
        next = UpcomingTask{textField(cursor, QString::fromLatin1(field::TASKNAME)), date, time};
        nextAt = at;
    }
    return next;
}

} // namespace tw
