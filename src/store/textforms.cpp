#include "store/textforms.h"

#include <QLocale>
#include <QRegularExpression>

namespace tw::textforms {

namespace {

// The locale that decides date and time forms: LC_ALL, LC_TIME or LANG, whichever is set
// first (the order the C library follows for time forms). None set, C, POSIX or a name
// unknown to Qt all mean the C locale.
QLocale timeLocale()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return QLocale(name);
    }
    return QLocale::c();
}

bool isCLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C;
}

// `timeFormat` (a QLocale time format) without its time-zone letters and the blanks before them.
QString withoutTimeZone(const QString& timeFormat)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < timeFormat.size(); ++i) {
        const QChar c = timeFormat.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            result.append(c);
            continue;
        }
        // Drop the zone letters and the blanks that separated them from the rest.
        while (i + 1 < timeFormat.size() && timeFormat.at(i + 1) == QLatin1Char('t'))
            ++i;
        while (!result.isEmpty() && result.back().isSpace())
            result.chop(1);
    }
    return result.trimmed();
}

int numberAt(const QRegularExpressionMatch& match, int group)
{
    return match.captured(group).toInt();
}

// Reads "h:nn[:ss] [am|pm]"; with `letterHalf` a single "a" or "p" also names the half.
std::optional<QTime> readTime(const QString& text, bool letterHalf)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?\s*([AaPp][Mm])?\s*$)"));
    static const QRegularExpression letterForm(
        QStringLiteral(R"(^\s*([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?\s*([AaPp][Mm]?)?\s*$)"));
    const QRegularExpressionMatch match = (letterHalf ? letterForm : form).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = numberAt(match, 1);
    const QString half = match.captured(4).left(1).toUpper();
    if (!half.isEmpty()) {
        // 12-hour clock: 12 AM is midnight, 12 PM noon.
        if (hour > 12)
            return std::nullopt;
        hour = hour % 12 + (half == QLatin1String("P") ? 12 : 0);
    }
    const QTime time(hour, numberAt(match, 2), numberAt(match, 3));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

QString dateMmDdYy(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("MM/dd/yy"));
}

QString timeHhNnAmPm(const QTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("hh:mm AP"));
}

QString timeHhNnLowerAmPm(const QTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("hh:mm ap"));
}

QString timeHhNnLetter(const QTime& time)
{
    return timeHhNnLowerAmPm(time).chopped(1);
}

QString timeHNnLetter(const QTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("h:mm ap")).chopped(1);
}

QString timeReadout(const QTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("h:mm  ap"));
}

QString halfOfDayLower(const QTime& time)
{
    return time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
}

QString halfOfDayLetter(const QTime& time)
{
    return halfOfDayLower(time).left(1);
}

QString clockTimeWithHalf(const QTime& time, bool pm)
{
    return timeHNnLetter(time).left(5) + (pm ? QStringLiteral(" pm") : QStringLiteral(" am"));
}

QString clockTimeWithMinute(const QTime& time, int minute)
{
    return QStringLiteral("%1:%2 %3")
        .arg(timeHhNnLetter(time).left(2))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(halfOfDayLower(time));
}

QString clockTimeWithHour(const QTime& time, int hour)
{
    return QStringLiteral("%1:%2 %3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(halfOfDayLetter(time));
}

QString timeHhMmAmpm(const QTime& time)
{
    return timeLocale().toString(time, QStringLiteral("hh:mm AP"));
}

QString timeHNnSsAmpm(const QTime& time)
{
    return timeLocale().toString(time, QStringLiteral("h:mm:ss AP"));
}

QString shortDate(const QDate& date)
{
    const QLocale locale = timeLocale();
    if (isCLocale(locale))
        return locale.toString(date, QStringLiteral("M/d/yy"));
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
}

QString longTime(const QTime& time)
{
    const QLocale locale = timeLocale();
    if (isCLocale(locale))
        return locale.toString(time, QStringLiteral("h:mm:ss AP"));
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

bool sameDueMinute(const QTime& a, const QTime& b)
{
    return a.isValid() && b.isValid() && a.hour() == b.hour() && a.minute() == b.minute();
}

std::optional<QDate> parseDate(const QString& text, const QDate& today)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*([0-9]{1,2})/([0-9]{1,2})/([0-9]{2}|[0-9]{4})\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int year = numberAt(match, 3);
    if (match.capturedLength(3) == 2)
        year = expandTwoDigitYear(year, today.year());
    const QDate date(year, numberAt(match, 1), numberAt(match, 2));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseTime(const QString& text)
{
    return readTime(text, false);
}

std::optional<QTime> parseClockTime(const QString& text)
{
    return readTime(text, true);
}

QString countDigits(const QString& boxText)
{
    QString digits;
    for (const QChar c : boxText) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

int expandTwoDigitYear(int yy, int currentYear)
{
    // The one year ending in yy within [currentYear - 50, currentYear + 49].
    const int first = currentYear - 50;
    return first + ((yy - first) % 100 + 100) % 100;
}

} // namespace tw::textforms
