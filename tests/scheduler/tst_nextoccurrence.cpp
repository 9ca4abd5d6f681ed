// One step of a task's next date and time, per frequency code, and the same step on a record
// of a real task database.

#include "scheduler/nextoccurrence.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "store/taskrecord.h"
#include "taskfixture.h"

#include <QtTest>

using namespace tw;

namespace {

// Weekdays of March 2026.
const QDate kMon2(2026, 3, 2);
const QDate kTue3(2026, 3, 3);
const QDate kWed4(2026, 3, 4);
const QDate kThu5(2026, 3, 5);
const QDate kFri6(2026, 3, 6);
const QDate kSat7(2026, 3, 7);
const QDate kSun8(2026, 3, 8);
const QDate kMon9(2026, 3, 9);
const QTime kMorning(10, 30);

constexpr int kUnchanged = 99;  // expected LASTRESULT: none assigned

QTime pm(int hour, int minute) { return QTime(hour + 12, minute); }

void addRow(const char* name, const char* freq, int interval, QDate fromDate, QTime fromTime, QDate toDate,
            QTime toTime, int lastResult = kUnchanged)
{
    QTest::newRow(name) << QString::fromLatin1(freq) << interval << fromDate << fromTime << toDate << toTime
                        << lastResult;
}

// Date-only codes keep the time of day.
void addDateRow(const char* name, const char* freq, int interval, QDate from, QDate to)
{
    addRow(name, freq, interval, from, kMorning, to, kMorning);
}

const QStringList kElevenCodes{"MN", "ON", "HO", "DA", "WE", "WD", "WK", "BI", "MO", "QU", "YE"};

} // namespace

class TstNextOccurrence : public QObject {
    Q_OBJECT
private slots:
    void advance_data();
    void advance();
    void unusableValuesThrow_data();
    void unusableValuesThrow();
    void spentOnceTask_data();
    void spentOnceTask();
    void recordIsAssignedNotCommitted();
    void badRecordThrowsAndAssignsNothing_data();
    void badRecordThrowsAndAssignsNothing();
};

void TstNextOccurrence::advance_data()
{
    QTest::addColumn<QString>("freq");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QDate>("fromDate");
    QTest::addColumn<QTime>("fromTime");
    QTest::addColumn<QDate>("toDate");
    QTest::addColumn<QTime>("toTime");
    QTest::addColumn<int>("lastResult");

    const QDate mar3 = kTue3;
    const QDate mar4 = kWed4;
    const QDate dec31(2026, 12, 31);
    const QDate jan1(2027, 1, 1);

    // Minutes, with the midnight carry.
    addRow("MN 15 past midnight", "MN", 15, mar3, pm(11, 50), mar4, QTime(0, 5));
    addRow("MN 15 onto midnight", "MN", 15, mar3, pm(11, 45), mar4, QTime(0, 0));
    addRow("MN 15 over noon", "MN", 15, mar3, QTime(11, 55), mar3, pm(0, 10));
    addRow("MN 90 past midnight", "MN", 90, mar3, pm(11, 0), mar4, QTime(0, 30));
    addRow("MN 999", "MN", 999, mar3, pm(11, 0), mar4, pm(3, 39));
    addRow("MN into the new year", "MN", 1, dec31, QTime(23, 59), jan1, QTime(0, 0));
    addRow("MN keeps seconds", "MN", 15, mar3, QTime(10, 30, 45), mar3, QTime(10, 45, 45));
    addRow("MN 0 counts as 1", "MN", 0, mar3, kMorning, mar3, QTime(10, 31));

    // Once: one minute back, spent.
    addRow("ON one minute back", "ON", 0, mar3, pm(10, 30), mar3, pm(10, 29), kResultOnceDone);
    addRow("ON at 12:00 AM stays on its date", "ON", 1, mar3, QTime(0, 0), mar3, pm(11, 59), kResultOnceDone);
    addRow("ON ignores the interval", "ON", 5, mar3, kMorning, mar3, QTime(10, 29), kResultOnceDone);

    // Hourly, carrying every whole day passed.
    addRow("HO 1 to 11:59 PM", "HO", 1, mar3, pm(10, 59), mar3, pm(11, 59));
    addRow("HO 1 past midnight", "HO", 1, mar3, pm(11, 30), mar4, QTime(0, 30));
    addRow("HO 3 past midnight", "HO", 3, mar3, pm(9, 15), mar4, QTime(0, 15));
    addRow("HO 3 to 11:59 PM", "HO", 3, mar3, pm(8, 59), mar3, pm(11, 59));
    addRow("HO 24 next day", "HO", 24, mar3, kMorning, mar4, kMorning);
    addRow("HO 50 carries every day", "HO", 50, mar3, pm(10, 0), mar3.addDays(3), QTime(0, 0));
    addRow("HO into the new year", "HO", 1, dec31, pm(11, 30), jan1, QTime(0, 30));
    addRow("HO drops seconds", "HO", 1, mar3, QTime(10, 59, 30), mar3, QTime(11, 59, 0));
    addRow("HO drops seconds to 11:59 PM", "HO", 1, mar3, QTime(22, 59, 59), mar3, pm(11, 59));
    addRow("HO drops seconds past midnight", "HO", 2, mar3, QTime(23, 30, 45), mar4, QTime(1, 30));
    addRow("HO 0 counts as 1", "HO", 0, mar3, kMorning, mar3, QTime(11, 30));

    // Days, weeks, bi-weeks.
    addDateRow("DA into the new year", "DA", 1, dec31, jan1);
    addDateRow("DA one step however far back", "DA", 1, QDate(2020, 1, 1), QDate(2020, 1, 2));
    addDateRow("DA over February 29", "DA", 10, QDate(2024, 2, 25), QDate(2024, 3, 6));
    addDateRow("DA over February 28", "DA", 10, QDate(2025, 2, 25), QDate(2025, 3, 7));
    addDateRow("DA 0 counts as 1", "DA", 0, mar3, mar4);
    addDateRow("WE 1", "WE", 1, mar3, QDate(2026, 3, 10));
    addDateRow("WE 3", "WE", 3, mar3, QDate(2026, 3, 24));
    addDateRow("WE 0 counts as 1", "WE", 0, mar3, QDate(2026, 3, 10));
    addDateRow("BI 1", "BI", 1, mar3, QDate(2026, 3, 17));
    addDateRow("BI 2 into the new year", "BI", 2, dec31, QDate(2027, 1, 28));

    // Months, quarters and years with the end-of-month rule.
    addDateRow("MO from January 31", "MO", 1, QDate(2025, 1, 31), QDate(2025, 2, 28));
    addDateRow("MO from January 31, leap year", "MO", 1, QDate(2024, 1, 31), QDate(2024, 2, 29));
    addDateRow("MO from the shortened day", "MO", 1, QDate(2025, 2, 28), QDate(2025, 3, 28));
    addDateRow("MO into the new year", "MO", 1, dec31, QDate(2027, 1, 31));
    addDateRow("MO 12", "MO", 12, mar3, QDate(2027, 3, 3));
    addDateRow("MO 0 counts as 1", "MO", 0, mar3, QDate(2026, 4, 3));
    addDateRow("QU from November 30", "QU", 1, QDate(2025, 11, 30), QDate(2026, 2, 28));
    addDateRow("QU from November 30, leap year", "QU", 1, QDate(2023, 11, 30), QDate(2024, 2, 29));
    addDateRow("QU 4", "QU", 4, mar3, QDate(2027, 3, 3));
    addDateRow("YE from February 29", "YE", 1, QDate(2024, 2, 29), QDate(2025, 2, 28));
    addDateRow("YE 4 from February 29", "YE", 4, QDate(2024, 2, 29), QDate(2028, 2, 29));
    addDateRow("YE 0 counts as 1", "YE", 0, mar3, QDate(2027, 3, 3));

    // Weekdays.
    addDateRow("WD Monday to Tuesday", "WD", 1, kMon2, kTue3);
    addDateRow("WD Tuesday to Wednesday", "WD", 1, kTue3, kWed4);
    addDateRow("WD Friday to Monday", "WD", 1, kFri6, kMon9);
    addDateRow("WD Saturday to Monday", "WD", 1, kSat7, kMon9);
    addDateRow("WD Sunday to Monday", "WD", 1, kSun8, kMon9);
    addDateRow("WD 3 from Saturday only to Monday", "WD", 3, kSat7, kMon9);
    addDateRow("WD 3 from Wednesday", "WD", 3, kWed4, kMon9);
    addDateRow("WD 2 from Thursday", "WD", 2, kThu5, kMon9);
    addDateRow("WD 5 is one week", "WD", 5, kMon2, kMon9);
    addDateRow("WD 7 from Wednesday", "WD", 7, kWed4, QDate(2026, 3, 13));
    addDateRow("WD 0 counts as 1", "WD", 0, kFri6, kMon9);
    addDateRow("WD into the new year", "WD", 1, dec31, jan1);

    // Weekends.
    addDateRow("WK Saturday to Sunday", "WK", 1, kSat7, kSun8);
    addDateRow("WK Sunday to next Saturday", "WK", 1, kSun8, QDate(2026, 3, 14));
    addDateRow("WK Wednesday to Saturday", "WK", 1, kWed4, kSat7);
    addDateRow("WK 3 from Wednesday only to Saturday", "WK", 3, kWed4, kSat7);
    addDateRow("WK 2 from Sunday: 13 days", "WK", 2, kSun8, QDate(2026, 3, 21));
    addDateRow("WK 2 from Saturday to Sunday", "WK", 2, kSat7, kSun8);
    addDateRow("WK 0 from Sunday does not step back", "WK", 0, kSun8, QDate(2026, 3, 14));

    // Codes that are none of the eleven change nothing.
    addRow("unknown code", "XX", 1, mar3, kMorning, mar3, kMorning);
    addRow("code in lower case", "da", 1, mar3, kMorning, mar3, kMorning);
    addRow("empty code", "", 1, mar3, kMorning, mar3, kMorning);
}

void TstNextOccurrence::advance()
{
    QFETCH(QString, freq);
    QFETCH(int, interval);
    QFETCH(QDate, fromDate);
    QFETCH(QTime, fromTime);
    QFETCH(QDate, toDate);
    QFETCH(QTime, toTime);
    QFETCH(int, lastResult);

    Occurrence occ{fromDate, fromTime, std::nullopt};
    const bool known = kElevenCodes.contains(freq);
    QCOMPARE(advanceOccurrence(freq, interval, occ), known);
    QCOMPARE(occ.date, toDate);
    QCOMPARE(occ.time, toTime);
    QCOMPARE(occ.lastResult.value_or(kUnchanged), lastResult);
    if (occ.lastResult)
        QVERIFY(isSpentOnceTask(freq, *occ.lastResult));
}

void TstNextOccurrence::unusableValuesThrow_data()
{
    QTest::addColumn<QString>("freq");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    QTest::newRow("no date") << "DA" << 1 << QDate() << kMorning;
    QTest::newRow("no time") << "MN" << 15 << kTue3 << QTime();
    QTest::newRow("no time, once") << "ON" << 0 << kTue3 << QTime();
    QTest::newRow("interval off the calendar") << "YE" << 2000000000 << kTue3 << kMorning;
    QTest::newRow("daily past the year 9999") << "DA" << 1 << QDate(9999, 12, 31) << kMorning;
    QTest::newRow("minutes past the year 9999") << "MN" << 15 << QDate(9999, 12, 31) << QTime(23, 50);
}

void TstNextOccurrence::unusableValuesThrow()
{
    QFETCH(QString, freq);
    QFETCH(int, interval);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    Occurrence occ{date, time, std::nullopt};
    QVERIFY_THROWS_EXCEPTION(StoreError, advanceOccurrence(freq, interval, occ));
    QCOMPARE(occ.date, date);
    QCOMPARE(occ.time, time);
}

void TstNextOccurrence::spentOnceTask_data()
{
    QTest::addColumn<QString>("freq");
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<bool>("spent");

    QTest::newRow("once, run") << "ON" << kResultOnceDone << true;
    QTest::newRow("once, pending") << "ON" << kResultPending << false;
    QTest::newRow("once, started") << "ON" << kResultStarted << false;
    QTest::newRow("daily with 0") << "DA" << kResultOnceDone << false;
}

void TstNextOccurrence::spentOnceTask()
{
    QFETCH(QString, freq);
    QFETCH(int, lastResult);
    QFETCH(bool, spent);
    QCOMPARE(isSpentOnceTask(freq, lastResult), spent);
}

// The step is assigned to the pending edit; only the caller's update commits it.
void TstNextOccurrence::recordIsAssignedNotCommitted()
{
    test::TaskFolder folder;
    TaskRecord once = test::procedure(QStringLiteral("Once"), QString::fromLatin1(freq::Once), 0);
    once.NEXTTIME = QTime(0, 0);
    folder.add(once);

    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    cursor->edit();
    AdvanceNextOccurrence(*cursor);
    const TaskRecord stored = [&] {
        auto other = Database::open(folder.databasePath());
        return readTaskRecord(*other->openTable(QString::fromLatin1(kTasksTable)));
    }();
    QCOMPARE(stored.NEXTTIME, QTime(0, 0));
    QCOMPARE(stored.LASTRESULT, kResultPending);

    cursor->update();
    cursor->moveFirst();
    const TaskRecord advanced = readTaskRecord(*cursor);
    QCOMPARE(advanced.NEXTDATE, once.NEXTDATE);
    QCOMPARE(advanced.NEXTTIME, QTime(23, 59));
    QCOMPARE(advanced.LASTRESULT, kResultOnceDone);
}

void TstNextOccurrence::badRecordThrowsAndAssignsNothing_data()
{
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QVariant>("interval");
    QTest::addColumn<QDate>("nextDate");
    QTest::addColumn<QTime>("nextTime");

    const QDate date(2026, 12, 21);
    QTest::newRow("non-numeric INTERVAL") << "MN" << QVariant(QStringLiteral("abc")) << date << kMorning;
    QTest::newRow("empty INTERVAL") << "MN" << QVariant() << date << kMorning;
    QTest::newRow("no NEXTTIME") << "MN" << QVariant(15) << date << QTime();
    QTest::newRow("no NEXTDATE") << "MN" << QVariant(15) << QDate() << kMorning;
    QTest::newRow("INTERVAL beyond 32 bits") << "MN" << QVariant(qlonglong(4294967297)) << date << kMorning;
    QTest::newRow("INTERVAL text beyond 32 bits") << "DA" << QVariant(QStringLiteral("4294967297")) << date << kMorning;
    QTest::newRow("daily from 9999-12-31") << "DA" << QVariant(1) << QDate(9999, 12, 31) << kMorning;
}

// Even a caller that commits after the error stores the old values.
void TstNextOccurrence::badRecordThrowsAndAssignsNothing()
{
    QFETCH(QString, freq);
    QFETCH(QVariant, interval);
    QFETCH(QDate, nextDate);
    QFETCH(QTime, nextTime);
    test::TaskFolder folder;
    TaskRecord record = test::procedure(QStringLiteral("Backup"), freq);
    record.INTERVAL = interval;
    record.NEXTDATE = nextDate;
    record.NEXTTIME = nextTime;
    folder.add(record);

    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    cursor->edit();
    QVERIFY_THROWS_EXCEPTION(StoreError, AdvanceNextOccurrence(*cursor));
    cursor->update();

    auto other = Database::open(folder.databasePath());
    const TaskRecord stored = readTaskRecord(*other->openTable(QString::fromLatin1(kTasksTable)));
    QCOMPARE(stored.NEXTDATE, nextDate);
    QCOMPARE(stored.NEXTTIME, nextTime);
    QCOMPARE(stored.INTERVAL.toString(), interval.toString());
}

QTEST_GUILESS_MAIN(TstNextOccurrence)
#include "tst_nextoccurrence.moc"
