#include "store/scanquery.h"

#include "platform/database.h"

#include <sqlite3.h>

namespace tw {

namespace {

// The first text after every text that begins with `prefix`: its last character raised by one.
QString pastPrefix(QString prefix) {
    prefix.back() = QChar(prefix.back().unicode() + 1);
    return prefix;
}

// A date is read from text only when the text begins with four digits of the year, a
// separator, two of the month, a separator and two of the day. So the texts that can hold
// `day` all begin with its year and have its month and day in those places. The ranges
// below cover them on the index of NEXTDATE; only texts with an unusual separator need the
// month and day compared. Values that are no text can hold no date, but a blob is kept, as
// it is read as text.
struct DayRanges {
    explicit DayRanges(const QDate& day)
        : date(day.toString(Qt::ISODate)),
          year(date.left(4)),
          yearMonth(date.left(7)),
          month(date.mid(5, 2)),
          dayOfMonth(date.mid(8, 2)) {}
    QString date, year, yearMonth, month, dayOfMonth;
};

// Every day up to today sorts below the day after it, but for texts with a separator above
// "-" in this year or this month; those come in their own ranges.
const char* const kUpToToday =
    "(NEXTDATE < ?2 OR (NEXTDATE >= ?3 AND NEXTDATE < ?4) OR (NEXTDATE >= ?5 AND NEXTDATE < ?6) OR NEXTDATE >= X'')";

// Leaves out only a record whose flag is a plain number other than 0.
const char* const kMayBeEnabled = "(typeof(DISABLED) <> 'integer' OR DISABLED = 0)";

QVariantList upToTodayValues(const DayRanges& d) {
    return {d.date, pastPrefix(d.date), d.year + QLatin1Char('.'), pastPrefix(d.year), d.yearMonth + QLatin1Char('.'),
            pastPrefix(d.yearMonth)};
}

} // namespace

void ensureScanIndex(Database& db) {
    // Covering: the conditions below read nothing else of a record.
    const int rc = sqlite3_exec(db.handle(),
                                "CREATE INDEX IF NOT EXISTS TasksByNextRun ON Tasks (NEXTDATE, NEXTTIME, DISABLED, FREQ, LASTRESULT)",
                                nullptr, nullptr, nullptr);
    (void)rc;  // a database that cannot take it is scanned whole
}

void moveToDueCandidates(TableCursor& cursor, const QDateTime& now, bool clockSkipped) {
    const DayRanges d(now.date());
    if (clockSkipped) {
        static const QString upToToday =
            QStringLiteral("%1 AND %2").arg(QLatin1String(kUpToToday), QLatin1String(kMayBeEnabled));
        cursor.moveFirstWhere(upToToday, upToTodayValues(d));
        return;
    }
    // The time needs no index: few records share the day. A time stored as "HH:mm:ss" is due
    // only with the same hour and minute; one stored otherwise is left to the due test.
    static const QString condition = QStringLiteral(
        "((NEXTDATE >= ?1 AND NEXTDATE < ?2)"
        " OR (NEXTDATE >= ?3 AND NEXTDATE < ?4 AND substr(NEXTDATE, 6, 2) = ?9 AND substr(NEXTDATE, 9, 2) = ?10)"
        " OR (NEXTDATE >= ?5 AND NEXTDATE < ?6 AND substr(NEXTDATE, 6, 2) = ?9 AND substr(NEXTDATE, 9, 2) = ?10)"
        " OR (NEXTDATE >= ?7 AND NEXTDATE < ?8 AND substr(NEXTDATE, 9, 2) = ?10)"
        " OR (NEXTDATE >= ?11 AND NEXTDATE < ?12 AND substr(NEXTDATE, 9, 2) = ?10)"
        " OR NEXTDATE >= X'')"
        " AND (substr(NEXTTIME, 1, 5) = ?13 OR NOT (length(NEXTTIME) = 8 AND substr(NEXTTIME, 3, 1) = ':' AND"
        " substr(NEXTTIME, 6, 1) = ':'))"
        " AND %1").arg(QLatin1String(kMayBeEnabled));
    cursor.moveFirstWhere(condition, {d.date, pastPrefix(d.date),
                                      d.year, d.year + QLatin1Char('-'),
                                      d.year + QLatin1Char('.'), pastPrefix(d.year),
                                      d.yearMonth, d.yearMonth + QLatin1Char('-'),
                                      d.month, d.dayOfMonth,
                                      d.yearMonth + QLatin1Char('.'), pastPrefix(d.yearMonth),
                                      now.time().toString(QStringLiteral("HH:mm"))});
}

void moveToMissedCandidates(TableCursor& cursor, const QDateTime& now) {
    const DayRanges d(now.date());
    // Today's records stored as "HH:mm:ss" count only once their time has come.
    static const QString condition =
        QStringLiteral("%1 AND (NEXTDATE IS NOT ?1 OR NEXTTIME <= ?7 OR NOT (length(NEXTTIME) = 8 AND"
                       " substr(NEXTTIME, 3, 1) = ':' AND substr(NEXTTIME, 6, 1) = ':')) AND %2"
                       // A once-only task that ran holds a number other than -1 in LASTRESULT.
                       " AND NOT (FREQ IS 'ON' AND typeof(LASTRESULT) = 'integer' AND LASTRESULT <> -1)")
            .arg(QLatin1String(kUpToToday), QLatin1String(kMayBeEnabled));
    QVariantList values = upToTodayValues(d);
    values << now.time().toString(QStringLiteral("HH:mm:ss"));
    cursor.moveFirstWhere(condition, values);
}

} // namespace tw
