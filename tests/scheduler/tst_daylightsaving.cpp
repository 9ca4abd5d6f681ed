// Daylight saving under the fixed zone Europe/Berlin (set before anything reads the clock): a
// task whose minute the clock skips runs at the first minute after the skip and keeps its time
// of day, an advance never stores a skipped minute, and in the repeated hour a task runs once.
// In 2027 Berlin springs forward on March 28 (02:00 CET to 03:00 CEST) and falls back on
// October 31 (03:00 CEST to 02:00 CET).

#include "schedulerfixture.h"

#include "scheduler/nextoccurrence.h"

#include <QApplication>

#include <cstdlib>
#include <ctime>

using namespace tw;
using namespace tw::test;

namespace {

const QDate kSpringForward(2027, 3, 28);
const QDate kFallBack(2027, 10, 31);

// The local times at which the scan, ticking three times in every minute of real time from
// `from` to `to` (at 5, 25 and 45 seconds), started a task: one entry per task started.
QList<QDateTime> runsBetween(SchedulerFixture& f, const QDateTime& from, const QDateTime& to) {
    QList<QDateTime> runs;
    for (QDateTime now = from.addSecs(5); now < to; now = now.addSecs(20)) {
        f.clock.set(now);
        const qsizetype before = f.programs.commandLines().size();
        f.tick();
        for (qsizetype started = before; started < f.programs.commandLines().size(); ++started)
            runs << f.clock.now();
    }
    return runs;
}

QDateTime local(const QDate& date, const QTime& time) { return QDateTime(date, time); }

TaskRecord dailyAt(const QString& name, const QDate& date, const QTime& time, const QString& freq = "DA",
                   int interval = 1) {
    TaskRecord r = procedure(name, freq, interval);
    r.NEXTDATE = date;
    r.NEXTTIME = time;
    return r;
}

} // namespace

class TestDaylightSaving : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        useCLocale();
        // Without the zone's data every case below would pass for the wrong reason.
        QVERIFY2(!existsOnLocalClock(kSpringForward, QTime(2, 30)), "the zone data of Europe/Berlin is missing");
        QCOMPARE(local(kFallBack, QTime(1, 0)).secsTo(local(kFallBack, QTime(4, 0))), 4 * 3600);
    }

    void dueMomentOfASkippedMinute_data() {
        QTest::addColumn<QTime>("stored");
        QTest::addColumn<QDateTime>("due");
        QTest::newRow("before the skip") << QTime(1, 59) << local(kSpringForward, QTime(1, 59));
        QTest::newRow("first skipped") << QTime(2, 0) << local(kSpringForward, QTime(3, 0));
        QTest::newRow("in the skip") << QTime(2, 30, 20) << local(kSpringForward, QTime(3, 0));
        QTest::newRow("last skipped") << QTime(2, 59) << local(kSpringForward, QTime(3, 0));
        QTest::newRow("after the skip") << QTime(3, 1) << local(kSpringForward, QTime(3, 1));
    }
    void dueMomentOfASkippedMinute() {
        QFETCH(QTime, stored);
        QFETCH(QDateTime, due);
        QCOMPARE(dueMoment(kSpringForward, stored), due);
    }

    // Steps that compute a time never land in the skip; the others keep the time of day.
    void advanceAcrossTheSkip_data() {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        const QDate before = kSpringForward.addDays(-1);
        QTest::newRow("MN 15 onto the skip's start") << "MN" << 15 << local(kSpringForward, QTime(1, 45))
                                                     << local(kSpringForward, QTime(3, 0));
        QTest::newRow("MN 7 into the skip") << "MN" << 7 << local(kSpringForward, QTime(1, 55))
                                            << local(kSpringForward, QTime(3, 2));
        QTest::newRow("HO 1 keeps its minutes") << "HO" << 1 << local(kSpringForward, QTime(1, 30))
                                                << local(kSpringForward, QTime(3, 30));
        QTest::newRow("HO 1 from the evening before") << "HO" << 3 << local(before, QTime(23, 15))
                                                      << local(kSpringForward, QTime(3, 15));
        QTest::newRow("ON back into the skip") << "ON" << 1 << local(kSpringForward, QTime(3, 0))
                                               << local(kSpringForward, QTime(1, 59));
        QTest::newRow("DA keeps 02:30") << "DA" << 1 << local(before, QTime(2, 30))
                                        << QDateTime(kSpringForward, QTime(2, 30), Qt::UTC);
        QTest::newRow("DA from the night of the skip") << "DA" << 1 << QDateTime(kSpringForward, QTime(2, 30), Qt::UTC)
                                                       << local(kSpringForward.addDays(1), QTime(2, 30));
        QTest::newRow("MN 30 through the repeated hour") << "MN" << 30 << local(kFallBack, QTime(2, 30))
                                                         << local(kFallBack, QTime(3, 0));
    }
    void advanceAcrossTheSkip() {
        QFETCH(QString, freq);
        QFETCH(int, interval);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        Occurrence occ{from.date(), from.time(), std::nullopt};
        QVERIFY(advanceOccurrence(freq, interval, occ));
        QCOMPARE(occ.date, to.date());
        QCOMPARE(occ.time, to.time());
        if (freq != QLatin1String("DA"))
            QVERIFY(existsOnLocalClock(occ.date, occ.time));
    }

    // A daily 02:30 task runs at 03:00 on the night of the change, and at 02:30 before and after.
    void dailyTaskAcrossSpringForward() {
        SchedulerFixture f({dailyAt("Backup", kSpringForward.addDays(-1), QTime(2, 30))});
        QList<QDateTime> runs;
        for (int night = -1; night <= 1; ++night)
            runs << runsBetween(f, local(kSpringForward.addDays(night), QTime(1, 0)),
                                local(kSpringForward.addDays(night), QTime(4, 0)));
        QCOMPARE(runs, QList<QDateTime>({local(kSpringForward.addDays(-1), QTime(2, 30, 5)),
                                         local(kSpringForward, QTime(3, 0, 5)),
                                         local(kSpringForward.addDays(1), QTime(2, 30, 5))}));
        const TaskRecord after = storedTask(f.folder, QStringLiteral("Backup"));
        QCOMPARE(after.NEXTDATE, kSpringForward.addDays(2));
        QCOMPARE(after.NEXTTIME, QTime(2, 30));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // An hourly task and a minutes task run through the night of the change without a gap of
    // more than their step in real time, and never at a skipped minute.
    void stepsAcrossSpringForward() {
        SchedulerFixture f({dailyAt("Hourly", kSpringForward, QTime(0, 30), "HO", 1),
                            dailyAt("Quarter", kSpringForward, QTime(1, 15), "MN", 15)});
        const QList<QDateTime> runs =
            runsBetween(f, local(kSpringForward, QTime(0, 0)), local(kSpringForward, QTime(5, 0)));
        QList<QTime> times;
        for (const QDateTime& run : runs)
            times << QTime(run.time().hour(), run.time().minute());
        QCOMPARE(times, QList<QTime>({QTime(0, 30), QTime(1, 15), QTime(1, 30), QTime(1, 30), QTime(1, 45),
                                      QTime(3, 0), QTime(3, 15), QTime(3, 30), QTime(3, 30), QTime(3, 45),
                                      QTime(4, 0), QTime(4, 15), QTime(4, 30), QTime(4, 30), QTime(4, 45)}));
    }

    // In the hour the clock repeats, a daily task at 02:30 and a minutes task run once per
    // minute of the local clock: nothing twice.
    void repeatedHourRunsOnce() {
        SchedulerFixture f({dailyAt("Backup", kFallBack, QTime(2, 30)),
                            dailyAt("Half", kFallBack, QTime(2, 0), "MN", 30)});
        const QList<QDateTime> runs = runsBetween(f, local(kFallBack, QTime(1, 0)), local(kFallBack, QTime(4, 0)));
        QList<QTime> times;
        for (const QDateTime& run : runs)
            times << QTime(run.time().hour(), run.time().minute());
        // The first 02:00 and 02:30 are in summer time; the repeated ones run nothing.
        QCOMPARE(times, QList<QTime>({QTime(2, 0), QTime(2, 30), QTime(2, 30), QTime(3, 0), QTime(3, 30)}));
        QCOMPARE(runs[1].offsetFromUtc(), 7200);
        QCOMPARE(f.programs.commandLines().size(), 5);
        QCOMPARE(storedTask(f.folder, QStringLiteral("Backup")).NEXTDATE, kFallBack.addDays(1));
    }
};

int main(int argc, char** argv) {
    // The zone must be in force before the first local time is computed.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QApplication app(argc, argv);
    TestDaylightSaving test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_daylightsaving.moc"
