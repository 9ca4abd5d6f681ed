// Text forms of dates and times, shown and typed. Runs with the C locale (set in main before
// anything reads the locale) unless a case sets its own locale variables.

#include "store/textforms.h"

#include <QCoreApplication>
#include <QtTest>

using namespace tw::textforms;

namespace {

// Lets a data row choose the function under test. A new value also needs its case in format().
enum class Form { MmDdYy, HhNnAmPm, HhMmAmpm, HNnSsAmpm, ShortDate, LongTime, HhNnLowerAmPm, HhNnLetter, HNnLetter, Readout };

// Passes on the date or the time half of `when`, whichever the form needs, so that a single column
// type serves all rows.
QString format(Form form, const QDateTime& when)
{
    switch (form) {
    case Form::MmDdYy: return dateMmDdYy(when.date());
    case Form::HhNnAmPm: return timeHhNnAmPm(when.time());
    case Form::HhMmAmpm: return timeHhMmAmpm(when.time());
    case Form::HNnSsAmpm: return timeHNnSsAmpm(when.time());
    case Form::ShortDate: return shortDate(when.date());
    case Form::LongTime: return longTime(when.time());
    case Form::HhNnLowerAmPm: return timeHhNnLowerAmPm(when.time());
    case Form::HhNnLetter: return timeHhNnLetter(when.time());
    case Form::HNnLetter: return timeHNnLetter(when.time());
    case Form::Readout: return timeReadout(when.time());
    }
    // Reached just for a value outside the enum. Without a default label in the switch, compilers
    // can warn about a form that has no case.
    return QString();
}

// Tells null from empty: a default-constructed QByteArray removes the variable, while an empty but
// non-null one would set it to an empty text.
void setOrUnset(const char* variable, const QByteArray& value)
{
    if (value.isNull())
        qunsetenv(variable);
    else
        qputenv(variable, value);
}

// A fixed "today" keeps the century of two-digit years stable whenever the tests run. With 2026
// they fall between 1976 and 2075.
const QDate kToday(2026, 6, 15);

} // namespace

// Needed to use Form as a column type with addColumn and QFETCH. The macro has to stand outside
// the namespace.
Q_DECLARE_METATYPE(Form)

class TstTextForms : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void forms_data();
    void forms();
    void systemForms_data();
    void systemForms();
    void parseDate_data();
    void parseDate();
    void parseTime_data();
    void parseTime();
    void shownFormsReadBack();
    void expandTwoDigitYear_data();
    void expandTwoDigitYear();
    void sameDueMinute_data();
    void sameDueMinute();
};

// QtTest calls this after each data row, failed ones included, so the variables set by
// systemForms() do not leak into later cases. LC_ALL alone would decide the locale; the other two
// are removed for a known start.
void TstTextForms::cleanup()
{
    qputenv("LC_ALL", "C");
    qunsetenv("LC_TIME");
    qunsetenv("LANG");
}

void TstTextForms::forms_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");

    const QDateTime beginOfBackup(QDate(1996, 12, 21), QTime(10, 30));
    QTest::newRow("mm/dd/yy") << Form::MmDdYy << beginOfBackup << "12/21/96";
    // Rows for dates pass a null time and rows for times pass kToday as a filler, because format()
    // ignores the other half.
    QTest::newRow("mm/dd/yy leading zeros") << Form::MmDdYy << QDateTime(QDate(2030, 1, 2), QTime()) << "01/02/30";
    QTest::newRow("mm/dd/yy year 2000") << Form::MmDdYy << QDateTime(QDate(2000, 3, 4), QTime()) << "03/04/00";
    QTest::newRow("hh:nn AM/PM evening") << Form::HhNnAmPm << QDateTime(kToday, QTime(21, 5)) << "09:05 PM";
    // Hour 0 is shown as 12 AM and hour 12 as 12 PM.
    QTest::newRow("hh:nn AM/PM midnight") << Form::HhNnAmPm << QDateTime(kToday, QTime(0, 0)) << "12:00 AM";
    QTest::newRow("hh:nn AM/PM noon") << Form::HhNnAmPm << QDateTime(kToday, QTime(12, 0)) << "12:00 PM";
    QTest::newRow("hh:nn AM/PM drops seconds") << Form::HhNnAmPm << QDateTime(kToday, QTime(10, 30, 45)) << "10:30 AM";
    // Seconds are cut off, not rounded. Rounding 23:59:59 up would show 12:00 AM, a different half
    // of the day.
    QTest::newRow("hh:mm AMPM") << Form::HhMmAmpm << QDateTime(kToday, QTime(23, 59, 59)) << "11:59 PM";
    QTest::newRow("h:nn:ss AMPM") << Form::HNnSsAmpm << QDateTime(kToday, QTime(9, 5, 7)) << "9:05:07 AM";
    QTest::newRow("h:nn:ss AMPM midnight") << Form::HNnSsAmpm << QDateTime(kToday, QTime(0, 0)) << "12:00:00 AM";
    QTest::newRow("short date") << Form::ShortDate << beginOfBackup << "12/21/96";
    // Here the two date forms part: the short date gives 1/2/30 where mm/dd/yy gives 01/02/30.
    QTest::newRow("short date one digit") << Form::ShortDate << QDateTime(QDate(2030, 1, 2), QTime()) << "1/2/30";
    QTest::newRow("long time") << Form::LongTime << beginOfBackup << "10:30:00 AM";
    QTest::newRow("clock hh:nn am/pm") << Form::HhNnLowerAmPm << QDateTime(kToday, QTime(14, 7, 30)) << "02:07 pm";
    QTest::newRow("clock hh:nn a/p") << Form::HhNnLetter << QDateTime(kToday, QTime(14, 7)) << "02:07 p";
    QTest::newRow("clock hh:nn a/p midnight") << Form::HhNnLetter << QDateTime(kToday, QTime(0, 5)) << "12:05 a";
    QTest::newRow("clock h:nn a/p") << Form::HNnLetter << QDateTime(kToday, QTime(9, 5)) << "9:05 a";
    // The readout has two blanks before the designator, and the comparison is exact.
    QTest::newRow("clock readout") << Form::Readout << QDateTime(kToday, QTime(14, 7)) << "2:07  pm";
    QTest::newRow("clock readout noon") << Form::Readout << QDateTime(kToday, QTime(12, 0)) << "12:00  pm";
    QTest::newRow("long time evening") << Form::LongTime << QDateTime(kToday, QTime(22, 5, 9)) << "10:05:09 PM";
}

void TstTextForms::forms()
{
    QFETCH(Form, form);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(format(form, when), expected);
}

void TstTextForms::systemForms_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcTime");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");

    // A null array, which setOrUnset() turns into removing the variable.
    const QByteArray unset;
    QTest::newRow("nothing set") << unset << unset << unset << "12/21/96" << "10:30:00 PM";
    QTest::newRow("POSIX") << QByteArray("POSIX") << unset << unset << "12/21/96" << "10:30:00 PM";
    // The codeset suffix must not keep this from being treated as the C locale.
    QTest::newRow("C.UTF-8") << unset << unset << QByteArray("C.UTF-8") << "12/21/96" << "10:30:00 PM";
    // The long time must carry no zone after the seconds, and it follows the locale's 24-hour
    // clock.
    QTest::newRow("German, no time zone") << QByteArray("de_DE.UTF-8") << unset << unset << "21.12.96" << "22:30:00";
    QTest::newRow("US English, no time zone") << QByteArray("en_US.UTF-8") << unset << unset << "12/21/96"
                                              << "10:30:00 PM";
    // These two rows fix the order of precedence: LC_TIME beats LANG, and LC_ALL beats both. The
    // British date also shows that the number of year digits comes from the locale.
    QTest::newRow("LC_TIME before LANG") << unset << QByteArray("en_GB") << QByteArray("C") << "21/12/1996"
                                         << "22:30:00";
    QTest::newRow("LC_ALL before LC_TIME") << QByteArray("C") << QByteArray("de_DE") << unset << "12/21/96"
                                           << "10:30:00 PM";
}

void TstTextForms::systemForms()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcTime);
    QFETCH(QByteArray, lang);
    QFETCH(QString, date);
    QFETCH(QString, time);
    // The variables change while the program runs, so the functions called below must follow the
    // current environment and not a locale remembered from an earlier row.
    setOrUnset("LC_ALL", lcAll);
    setOrUnset("LC_TIME", lcTime);
    setOrUnset("LANG", lang);
    QCOMPARE(shortDate(QDate(1996, 12, 21)), date);
    // An evening time, so that a 12-hour and a 24-hour form cannot look alike.
    QCOMPARE(longTime(QTime(22, 30)), time);
}

void TstTextForms::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");  // null: no date

    QTest::newRow("typed") << "12/21/96" << QDate(1996, 12, 21);
    QTest::newRow("two-digit year ahead") << "01/01/30" << QDate(2030, 1, 1);
    // The two edges of the window around 2026: 76 is 50 years back and becomes 1976, while 75
    // would be 51 back and becomes 2075.
    QTest::newRow("50 years back") << "01/01/76" << QDate(1976, 1, 1);
    QTest::newRow("49 years ahead") << "01/01/75" << QDate(2075, 1, 1);
    QTest::newRow("four-digit year") << "1/5/2026" << QDate(2026, 1, 5);
    QTest::newRow("blanks around") << " 06/15/26 " << QDate(2026, 6, 15);
    QTest::newRow("leap day") << "02/29/28" << QDate(2028, 2, 29);
    // A day that does not exist is refused, not carried over to March 1.
    QTest::newRow("no leap day") << "02/29/27" << QDate();
    QTest::newRow("month 13") << "13/01/26" << QDate();
    QTest::newRow("month 0") << "00/10/26" << QDate();
    QTest::newRow("day 32") << "01/32/26" << QDate();
    QTest::newRow("April 31") << "04/31/26" << QDate();
    QTest::newRow("mask half filled") << "12/__/26" << QDate();
    QTest::newRow("mask empty") << "__/__/__" << QDate();
    // A digit still missing from the mask makes the whole text invalid; the year must not be read
    // as 9.
    QTest::newRow("last digit missing") << "12/21/9_" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("words") << "next week" << QDate();
}

void TstTextForms::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // The name is written in full because inside this method a plain parseDate would find the test
    // method itself. The other tests named after their function do the same.
    const std::optional<QDate> parsed = tw::textforms::parseDate(text, kToday);
    // A null QDate is not valid, so such rows expect an empty optional. The check below keeps that
    // empty optional from being dereferenced.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

void TstTextForms::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("expected");  // null: no time
    QTest::addColumn<bool>("clockForms");  // read as the clock picker's texts

    QTest::newRow("PM") << "09:05 PM" << QTime(21, 5) << false;
    QTest::newRow("lower-case pm") << "09:05 pm" << QTime(21, 5) << false;
    QTest::newRow("AM") << "10:30 AM" << QTime(10, 30) << false;
    // Twelve is the special hour: 12:00 AM is 0:00, and 12:30 PM stays 12:30 instead of becoming
    // 24:30.
    QTest::newRow("midnight") << "12:00 AM" << QTime(0, 0) << false;
    QTest::newRow("noon") << "12:30 PM" << QTime(12, 30) << false;
    QTest::newRow("no blank") << "9:05PM" << QTime(21, 5) << false;
    QTest::newRow("with seconds") << "10:30:15 PM" << QTime(22, 30, 15) << false;
    QTest::newRow("24-hour") << "21:05" << QTime(21, 5) << false;
    // Hour 13 with PM is a contradiction and is refused, although 21:05 without a designator is
    // accepted as 24-hour time.
    QTest::newRow("hour 13 PM") << "13:00 PM" << QTime() << false;
    QTest::newRow("hour 24") << "24:00" << QTime() << false;
    QTest::newRow("minute 60") << "09:60 AM" << QTime() << false;
    QTest::newRow("mask empty") << "__:__ __" << QTime() << false;
    QTest::newRow("mask half filled") << "11:5_ AM" << QTime() << false;
    QTest::newRow("designator missing a letter") << "11:50 P_" << QTime() << false;
    QTest::newRow("empty") << "" << QTime() << false;
    // The same text appears in the next row with the other parser: a typed time needs the full
    // designator, while the clock picker's form accepts the letter.
    QTest::newRow("typed: a single letter is no half") << "02:07 p" << QTime() << false;
    QTest::newRow("clock: letter p") << "02:07 p" << QTime(14, 7) << true;
    QTest::newRow("clock: letter a") << "02:07 a" << QTime(2, 7) << true;
    QTest::newRow("clock: two blanks before am") << "2:07  am" << QTime(2, 7) << true;
    QTest::newRow("clock: one blank before pm") << "10:30 pm" << QTime(22, 30) << true;
    // The clock form accepts hour 00 and lets the letter choose the half: 00:07 p is 12:07, and
    // 00:07 a is 0:07.
    QTest::newRow("clock: hour 00 in the afternoon is noon") << "00:07 p" << QTime(12, 7) << true;
    QTest::newRow("clock: hour 00 in the morning is midnight") << "00:07 a" << QTime(0, 7) << true;
    QTest::newRow("clock: 12 a") << "12:45 a" << QTime(0, 45) << true;
    QTest::newRow("clock: upper case") << "11:59 PM" << QTime(23, 59) << true;
    QTest::newRow("clock: hour 13 p") << "13:00 p" << QTime() << true;
    QTest::newRow("clock: other letter") << "02:07 x" << QTime() << true;
}

void TstTextForms::parseTime()
{
    QFETCH(QString, text);
    QFETCH(QTime, expected);
    QFETCH(bool, clockForms);
    const std::optional<QTime> parsed =
        clockForms ? tw::textforms::parseClockTime(text) : tw::textforms::parseTime(text);
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

// What the boxes show must read back as the same value.
void TstTextForms::shownFormsReadBack()
{
    // Covers all 1440 minutes of a day. Minute 1265, for example, is 21:05, is shown as "09:05 PM"
    // and must come back as 21:05.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QTime time = QTime(0, 0).addSecs(minute * 60);
        // Compares optionals, so a text that fails to parse counts as a mismatch too.
        QCOMPARE(tw::textforms::parseTime(timeHhNnAmPm(time)), std::optional<QTime>(time));
    }
    // Runs from 16 June 1976 to before 15 June 2075, inside the window of years that two digits
    // can express. A date in 2076 would be shown with 76 and read back as 1976. Steps of 17 days
    // vary day and month while keeping the loop short.
    for (QDate date = kToday.addYears(-50).addDays(1); date < kToday.addYears(49); date = date.addDays(17))
        QCOMPARE(tw::textforms::parseDate(dateMmDdYy(date), kToday), std::optional<QDate>(date));
}

void TstTextForms::expandTwoDigitYear_data()
{
    QTest::addColumn<int>("yy");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<int>("expected");

    QTest::newRow("30 in 2026") << 30 << 2026 << 2030;
    QTest::newRow("26 in 2026") << 26 << 2026 << 2026;
    // The window runs from 50 years back to 49 ahead. That is 100 years, so each two-digit value
    // has exactly one match.
    QTest::newRow("76 in 2026: 50 back") << 76 << 2026 << 1976;
    QTest::newRow("75 in 2026: 49 ahead") << 75 << 2026 << 2075;
    QTest::newRow("99 in 2026") << 99 << 2026 << 1999;
    QTest::newRow("00 in 2026") << 0 << 2026 << 2000;
    QTest::newRow("50 in 2000") << 50 << 2000 << 1950;
    QTest::newRow("49 in 2000") << 49 << 2000 << 2049;
    // In 2050 the window is 2000 to 2099, so both 00 and 99 fall into the current century.
    QTest::newRow("00 in 2050") << 0 << 2050 << 2000;
    QTest::newRow("99 in 2050") << 99 << 2050 << 2099;
}

void TstTextForms::expandTwoDigitYear()
{
    QFETCH(int, yy);
    QFETCH(int, currentYear);
    QFETCH(int, expected);
    QCOMPARE(tw::textforms::expandTwoDigitYear(yy, currentYear), expected);
}

void TstTextForms::sameDueMinute_data()
{
    QTest::addColumn<QTime>("a");
    QTest::addColumn<QTime>("b");
    QTest::addColumn<bool>("same");

    // Seconds do not count: 10:30:59 still belongs to 10:30.
    QTest::newRow("last second of the minute") << QTime(10, 30, 59) << QTime(10, 30) << true;
    QTest::newRow("next minute") << QTime(10, 30, 59) << QTime(10, 31) << false;
    QTest::newRow("other half of the day") << QTime(10, 30) << QTime(22, 30) << false;
    // Both times read 12:05 on a 12-hour clock, and just the AM or PM tells them apart.
    QTest::newRow("midnight and noon") << QTime(0, 5) << QTime(12, 5) << false;
    QTest::newRow("no time") << QTime() << QTime(0, 0) << false;
}

void TstTextForms::sameDueMinute()
{
    QFETCH(QTime, a);
    QFETCH(QTime, b);
    QFETCH(bool, same);
    QCOMPARE(tw::textforms::sameDueMinute(a, b), same);
    // Ties the function to the displayed text: two times are the same minute exactly when they are
    // shown alike. The validity test covers the row with a null time, which must not match
    // midnight.
    QCOMPARE(timeHhMmAmpm(a) == timeHhMmAmpm(b) && a.isValid(), same);
}

int main(int argc, char** argv)
{
    // The C locale, before anything reads it.
    qputenv("LC_ALL", "C");
    // On Unix, constructing the application object takes over the locale from the environment.
    // That is why main is written by hand here, with the variable set first.
    QCoreApplication app(argc, argv);
    TstTextForms test;
    // The result is nonzero if a test failed and becomes the exit code that a test runner looks
    // at.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textforms.moc"
