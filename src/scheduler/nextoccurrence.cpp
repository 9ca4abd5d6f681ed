#include "scheduler/nextoccurrence.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

#include <algorithm>

namespace tw {

namespace {

constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kMsPerDay = 24 * 60 * kMsPerMinute;
// Far beyond the 999 that entry allows, small enough that no step overflows.
constexpr int kLargestInterval = 1000000;

// The longest run of minutes a local clock skips: a whole day, as when a zone moves across
// the date line.
constexpr int kLongestSkipMinutes = 25 * 60;

// The same date and time read as a clock without transitions, for wall-clock arithmetic.
QDateTime onPlainClock(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

// The wall time `seconds` on from `date` and `time`, on a clock without transitions.
void moveOnPlainClock(QDate& date, QTime& time, qint64 seconds)
{
    const QDateTime moved = onPlainClock(date, time).addSecs(seconds);
    date = moved.date();
    time = moved.time();
}

// A step's result that falls in a skipped stretch of the local clock.
void leaveSkippedTime(const QString& code, Occurrence& occ)
{
    if (existsOnLocalClock(occ.date, occ.time))
        return;
    const QDateTime after = dueMoment(occ.date, occ.time);
    if (!after.isValid())
        return;
    const QDateTime lastBefore = after.addSecs(-60);
    if (code == QLatin1String(freq::Once)) {
        // Spent: any minute that has passed will do, and the one before the skip exists.
        occ.date = lastBefore.date();
        occ.time = lastBefore.time();
        return;
    }
    // The time that really passed: on by as much as the clock skipped.
    const qint64 skipped = onPlainClock(lastBefore.date(), lastBefore.time()).secsTo(onPlainClock(after.date(), after.time())) - 60;
    moveOnPlainClock(occ.date, occ.time, skipped);
    if (!existsOnLocalClock(occ.date, occ.time)) {
        occ.date = after.date();
        occ.time = after.time();
    }
}

bool isWeekend(const QDate& date)
{
    return date.dayOfWeek() == Qt::Saturday || date.dayOfWeek() == Qt::Sunday;
}

// Moves the time on by `minutes`, carrying every whole day passed into the date.
void addMinutes(Occurrence& occ, qint64 minutes)
{
    const qint64 total = occ.time.msecsSinceStartOfDay() + minutes * kMsPerMinute;
    occ.date = occ.date.addDays(total / kMsPerDay);
    occ.time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(total % kMsPerDay));
}

// The hourly step writes the new time in hours and minutes: its seconds become 0.
void addHours(Occurrence& occ, int hours)
{
    addMinutes(occ, 60 * qint64(hours));
    occ.time = QTime(occ.time.hour(), occ.time.minute());
}

void oneMinuteBackAndSpent(Occurrence& occ)
{
    occ.time = occ.time.addSecs(-60);
    occ.lastResult = kResultOnceDone;
}

// A weekend date moves to the Monday after it and no further; a weekday moves `count`
// weekdays on (five weekdays from a weekday are exactly one week).
void advanceWeekdays(QDate& date, int count)
{
    const bool wasWeekend = isWeekend(date);
    while (isWeekend(date))
        date = date.addDays(1);
    if (wasWeekend)
        return;
    date = date.addDays(7 * (count / 5));
    for (int left = count % 5; left > 0;) {
        date = date.addDays(1);
        if (!isWeekend(date))
            --left;
    }
}

// A weekday moves to the coming Saturday and no further; a Saturday to its Sunday; a Sunday
// to the Saturday that begins the weekend `count` weeks on.
void advanceWeekends(QDate& date, int count)
{
    const bool wasWeekday = !isWeekend(date);
    while (!isWeekend(date))
        date = date.addDays(1);
    if (wasWeekday)
        return;
    if (date.dayOfWeek() == Qt::Saturday)
        date = date.addDays(1);
    else
        date = date.addDays(7 * qint64(count - 1) + 6);
}

using Step = void (*)(Occurrence& occ, int count);

struct Rule {
    const char* code;
    Step step;
};

const Rule kRules[] = {
    {freq::Minutes, [](Occurrence& occ, int n) { addMinutes(occ, n); }},
    {freq::Once, [](Occurrence& occ, int) { oneMinuteBackAndSpent(occ); }},
    {freq::Hourly, [](Occurrence& occ, int n) { addHours(occ, n); }},
    {freq::Daily, [](Occurrence& occ, int n) { occ.date = occ.date.addDays(n); }},
    {freq::Weekly, [](Occurrence& occ, int n) { occ.date = occ.date.addDays(7 * qint64(n)); }},
    {freq::BiWeekly, [](Occurrence& occ, int n) { occ.date = occ.date.addDays(14 * qint64(n)); }},
    {freq::Monthly, [](Occurrence& occ, int n) { occ.date = occ.date.addMonths(n); }},
    {freq::Quarterly, [](Occurrence& occ, int n) { occ.date = occ.date.addMonths(3 * n); }},
    {freq::Yearly, [](Occurrence& occ, int n) { occ.date = occ.date.addYears(n); }},
    {freq::Weekdays, [](Occurrence& occ, int n) { advanceWeekdays(occ.date, n); }},
    {freq::Weekends, [](Occurrence& occ, int n) { advanceWeekends(occ.date, n); }},
};

const Rule* ruleFor(const QString& code)
{
    const auto found = std::find_if(std::begin(kRules), std::end(kRules),
                                    [&code](const Rule& rule) { return code == QLatin1String(rule.code); });
    return found == std::end(kRules) ? nullptr : found;
}

} // namespace

bool advanceOccurrence(const QString& freq, int interval, Occurrence& occ)
{
    const Rule* rule = ruleFor(freq);
    if (!rule)
        return false;
    if (!occ.date.isValid() || !occ.time.isValid())
        throw StoreError("The task's next date or time is not a valid date or time");
    if (interval > kLargestInterval)
        throw StoreError("The task's interval is too large");
    Occurrence next = occ;
    rule->step(next, std::max(interval, 1));
    // Only these codes compute a time; the others keep the task's time of day.
    if (freq == QLatin1String(freq::Minutes) || freq == QLatin1String(freq::Hourly) || freq == QLatin1String(freq::Once))
        leaveSkippedTime(freq, next);
    // Stored dates have four-digit years.
    if (!next.date.isValid() || next.date.year() < 1 || next.date.year() > 9999)
        throw StoreError("The task's next date would leave the calendar");
    occ = next;
    return true;
}

bool isSpentOnceTask(const QString& freq, int lastResult)
{
    return freq == QLatin1String(freq::Once) && lastResult == kResultOnceDone;
}

bool existsOnLocalClock(const QDate& date, const QTime& time)
{
    // A local time in a gap is invalid, or (in later Qt versions) moved on past the gap.
    const QDateTime local(date, time);
    return local.isValid() && local.date() == date && local.time() == time;
}

QDateTime dueMoment(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    if (existsOnLocalClock(date, time))
        return QDateTime(date, time);
    QDate d = date;
    QTime t(time.hour(), time.minute());
    for (int i = 0; i < kLongestSkipMinutes; ++i) {
        moveOnPlainClock(d, t, 60);
        if (existsOnLocalClock(d, t))
            return QDateTime(d, t);
    }
    return QDateTime();
}

bool clockSkippedInto(const QDateTime& now)
{
    // Remembered for the last minute asked about: a scan asks once per record.
    thread_local qint64 lastMinute = 0;
    thread_local bool lastAnswer = false;
    thread_local bool asked = false;
    const qint64 key = now.toMSecsSinceEpoch() / kMsPerMinute;
    if (asked && key == lastMinute)
        return lastAnswer;
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    const QDateTime before = minute.addSecs(-60);
    lastAnswer = onPlainClock(before.date(), before.time()).secsTo(onPlainClock(minute.date(), minute.time())) > 60;
    lastMinute = key;
    asked = true;
    return lastAnswer;
}

bool comesDueIn(const QDate& date, const QTime& time, const QDateTime& now)
{
    if (date == now.date() && textforms::sameDueMinute(time, now.time()))
        return true;
    // A skipped minute comes due in the first minute after the skip, and only then.
    if (!date.isValid() || !time.isValid() || date > now.date() || !clockSkippedInto(now))
        return false;
    if (existsOnLocalClock(date, time))
        return false;
    const QDateTime due = dueMoment(date, time);
    return due.date() == now.date() && textforms::sameDueMinute(due.time(), now.time());
}

void AdvanceNextOccurrence(TableCursor& cursor)
{
    const QString code = textField(cursor, field::FREQ);
    if (!ruleFor(code))
        return;
    // A once-only task moves by one minute whatever its interval holds.
    const int interval = code == QLatin1String(freq::Once) ? 1 : integerField(cursor, field::INTERVAL);
    Occurrence occ{dateField(cursor, field::NEXTDATE), timeField(cursor, field::NEXTTIME), std::nullopt};
    advanceOccurrence(code, interval, occ);
    cursor.setValue(QLatin1String(field::NEXTDATE), occ.date);
    cursor.setValue(QLatin1String(field::NEXTTIME), occ.time);
    if (occ.lastResult)
        cursor.setValue(QLatin1String(field::LASTRESULT), *occ.lastResult);
}

void advanceAndCommit(TableCursor& cursor)
{
    cursor.edit();
    try {
        AdvanceNextOccurrence(cursor);
        cursor.update();
    } catch (...) {
        cursor.cancelUpdate();
        throw;
    }
}

} // namespace tw
