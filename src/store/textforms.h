#pragma once
// Every text form of dates and times the program shows, logs or reads back.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace tw::textforms {

// "mm/dd/yy", for example "12/21/96".
QString dateMmDdYy(const QDate& date);
// "hh:nn AM/PM", for example "09:05 PM" and "12:00 AM".
QString timeHhNnAmPm(const QTime& time);
// The clock picker's lower-case forms: "hh:nn am/pm" ("02:07 pm"), "hh:nn a/p" ("02:07 p"),
// "h:nn a/p" ("2:07 p") and its readout "h:nn  am/pm" ("2:07  pm", two blanks).
QString timeHhNnLowerAmPm(const QTime& time);
QString timeHhNnLetter(const QTime& time);
QString timeHNnLetter(const QTime& time);
QString timeReadout(const QTime& time);
// The half of the day as "am"/"pm" and as the single letter "a"/"p".
QString halfOfDayLower(const QTime& time);
QString halfOfDayLetter(const QTime& time);
// The clock picker's texts after a change of `time`, in the forms the picker keeps: the half
// of the day chosen ("2:07  am", "10:30 pm": the first five characters of "h:nn a/p" and the
// half), the minute changed ("02:30 pm"), the hour changed to 0-11 of the same half ("00:07 p",
// where hour 00 reads back as 12).
QString clockTimeWithHalf(const QTime& time, bool pm);
QString clockTimeWithMinute(const QTime& time, int minute);
QString clockTimeWithHour(const QTime& time, int hour);
// "hh:mm AMPM" with the system's morning/afternoon designator: the due test's form.
QString timeHhMmAmpm(const QTime& time);
// "h:nn:ss AMPM", for example "9:05:07 AM": the "Last Scan" label.
QString timeHNnSsAmpm(const QTime& time);
// The system's short date and long time forms (the locale of LC_ALL, LC_TIME or LANG, the
// first one set); the long time without its time-zone part. With the C/POSIX locale, or none
// set, the US forms "12/21/96" and "10:30:00 AM".
QString shortDate(const QDate& date);
QString longTime(const QTime& time);

// True when `a` and `b` fall in the same minute of the 12-hour clock with the same half of
// the day, which is what comparing their "hh:mm AMPM" forms tests.
bool sameDueMinute(const QTime& a, const QTime& b);

// Reads a typed "mm/dd/yy" date (one-digit month and day and a four-digit year accepted).
// A box still holding '_', month 13, day 32 or a day the month lacks is no date.
// A two-digit year is the year nearest to `today`: from 50 years back to 49 ahead.
std::optional<QDate> parseDate(const QString& text, const QDate& today);
// Reads a typed "hh:nn AM/PM" time; "am"/"pm" in any case, seconds optional, and without
// AM/PM a 24-hour time. A box still holding '_' or an hour or minute out of range is no time.
std::optional<QTime> parseTime(const QString& text);
// Reads the clock picker's texts: what parseTime() reads, and also the single letters "a"
// and "p" as the half of the day ("02:07 p", "2:07  am"). Hour 0 with a half is 12.
std::optional<QTime> parseClockTime(const QString& text);
// The input mask of a "###" count box: up to three digits, '_' as the blank.
inline constexpr const char* kCountMask = "000;_";
// The digits typed into a "###" count box (its text without blanks or anything else).
QString countDigits(const QString& boxText);
// The full year for a two-digit year `yy` read in `currentYear`.
int expandTwoDigitYear(int yy, int currentYear);

} // namespace tw::textforms
