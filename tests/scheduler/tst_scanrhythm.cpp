// The scan's rhythm: ticks in step with the wall clock, a quick tick after one that ran a task,
// a timer that follows the clock across a suspend or a clock set by hand, and the main window's
// commands that must not hold the scan back.

#include "schedulerfixture.h"

#include "platform/timer.h"
#include "scheduler/scanrhythm.h"

using namespace tw;
using namespace tw::test;

namespace {

const QDate kToday(2026, 12, 21);

QDateTime at(const QTime& time) { return QDateTime(kToday, time); }

// A procedure due today at `time`.
TaskRecord dueAt(const QString& name, const QTime& time) {
    TaskRecord r = procedure(name, QStringLiteral("DA"));
    r.NEXTTIME = time;
    return r;
}

// The log's begin lines.
QStringList beginLines(const TaskFolder& folder) {
    QStringList lines;
    for (const QString& line : logLines(folder))
        if (line.startsWith(QLatin1String("Begin Task: ")))
            lines << line;
    return lines;
}

// Drives the clock from its current time to `until`: to each of Timer1's deadlines, where the
// timer fires, and to each moment of `events` (times, with what happens then), whichever comes
// first. Returns the clock times at which the scan ticked.
QList<QDateTime> runClock(SchedulerFixture& f, const QDateTime& until,
                          QList<std::pair<QDateTime, std::function<void()>>> events = {}) {
    QList<QDateTime> ticks;
    QObject counter;
    QObject::connect(&f.main().Timer1(), &Timer::timeout, &counter, [&] { ticks << f.clock.now(); });
    for (int guard = 0; guard < 100000; ++guard) {
        Timer& timer = f.main().Timer1();
        QDateTime next = timer.isRunning() ? timer.deadline() : QDateTime();
        const bool eventFirst = !events.isEmpty() && (!next.isValid() || events.first().first <= next);
        if (eventFirst)
            next = events.first().first;
        if (!next.isValid() || next > until)
            break;
        f.clock.set(next);
        if (eventFirst)
            events.takeFirst().second();
        else
            timer.checkDeadline();
    }
    f.clock.set(until);
    return ticks;
}

// A timer that follows a settable clock in the scan's rhythm, with a 30 s interval.
struct RhythmTimer {
    RhythmTimer() {
        timer.followClock(clock, [this](const QDateTime& now, int ms) { return rhythm.nextTick(now, ms); });
        timer.setInterval(30000);
    }
    SettableClock clock{at(QTime(10, 30, 5))};
    ScanRhythm rhythm;
    Timer timer;
    QSignalSpy fired{&timer, &Timer::timeout};
};

} // namespace

class TestScanRhythm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void ticksFallInStepWithTheClock_data();
    void ticksFallInStepWithTheClock();
    void otherIntervalsKeepThePhaseTheyStartedWith();
    void timerFollowsItsClock();
    void timerMendsAfterSuspendAndClockChanges_data();
    void timerMendsAfterSuspendAndClockChanges();
    void enablingARunningTimerKeepsItsCountdown();
    void shortenedCountdownIsOneOff();

    void everyTaskOfAMinuteGetsItsTurn();
    void aTaskStartsWithinASecondOfItsMinute();
    void aStillDueTaskDoesNotHurryTheScan();
    void intervalSixtyMissesNoMinute();
    void listClicksDoNotHoldTheScanBack();
    void aScanFollowsADelete();
};

void TestScanRhythm::ticksFallInStepWithTheClock_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("next");
    QTest::newRow("30 s, early in the minute") << 30000 << QTime(10, 30, 5) << QTime(10, 30, 30);
    QTest::newRow("30 s, on a tick") << 30000 << QTime(10, 30, 30) << QTime(10, 31, 0);
    QTest::newRow("30 s, last moment") << 30000 << QTime(10, 30, 59, 999) << QTime(10, 31, 0);
    QTest::newRow("60 s, a tenth before the minute") << 60000 << QTime(10, 0, 59, 900) << QTime(10, 1, 0);
    QTest::newRow("20 s") << 20000 << QTime(10, 0, 41) << QTime(10, 1, 0);
    QTest::newRow("1 s") << 1000 << QTime(10, 0, 41, 500) << QTime(10, 0, 42);
    QTest::newRow("across midnight") << 30000 << QTime(23, 59, 45) << QTime(0, 0, 0);
}

void TestScanRhythm::ticksFallInStepWithTheClock() {
    QFETCH(int, intervalMs);
    QFETCH(QTime, now);
    QFETCH(QTime, next);
    ScanRhythm rhythm;
    const QDateTime tick = rhythm.nextTick(at(now), intervalMs);
    QCOMPARE(tick.time(), next);
    QCOMPARE(tick.date(), next < now ? kToday.addDays(1) : kToday);
}

// 45 s does not divide a minute: the ticks keep the phase of the first request, however late
// each countdown is asked for, also with the clock set back before that moment.
void TestScanRhythm::otherIntervalsKeepThePhaseTheyStartedWith() {
    ScanRhythm rhythm;
    QCOMPARE(rhythm.nextTick(at(QTime(10, 0, 7)), 45000), at(QTime(10, 0, 52)));
    QCOMPARE(rhythm.nextTick(at(QTime(10, 0, 58)), 45000), at(QTime(10, 1, 37)));
    QCOMPARE(rhythm.nextTick(at(QTime(9, 59, 20)), 45000), at(QTime(9, 59, 22)));
    // A new interval starts a new phase.
    QCOMPARE(rhythm.nextTick(at(QTime(10, 2, 1)), 50000), at(QTime(10, 2, 51)));
}

void TestScanRhythm::timerFollowsItsClock() {
    RhythmTimer t;
    auto& [clock, rhythm, timer, fired] = t;
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 30)));

    clock.set(at(QTime(10, 30, 29, 999)));
    timer.checkDeadline();
    QCOMPARE(fired.size(), 0);
    clock.set(at(QTime(10, 30, 30)));
    timer.checkDeadline();
    QCOMPARE(fired.size(), 1);
    QCOMPARE(timer.deadline(), at(QTime(10, 31, 0)));

    // Interval 0 stops it.
    timer.setInterval(0);
    QVERIFY(!timer.isRunning());
    clock.set(at(QTime(10, 35, 0)));
    timer.checkDeadline();
    QCOMPARE(fired.size(), 1);
}

// Waking from a suspend, or a clock set forward, finds the deadline passed: the tick comes at
// once and the next one is in step with the new time. A clock set back starts the countdown
// again from the new time instead of waiting for the old moment to come round.
void TestScanRhythm::timerMendsAfterSuspendAndClockChanges_data() {
    QTest::addColumn<QDateTime>("changedTo");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QDateTime>("deadline");
    QTest::newRow("resume after 45 minutes") << at(QTime(11, 15, 12, 300)) << 1 << at(QTime(11, 15, 30));
    QTest::newRow("clock set forward a day") << QDateTime(kToday.addDays(1), QTime(8, 0, 59)) << 1
                                             << QDateTime(kToday.addDays(1), QTime(8, 1, 0));
    QTest::newRow("clock set back an hour") << at(QTime(9, 30, 10)) << 0 << at(QTime(9, 30, 30));
    QTest::newRow("clock set back 2 seconds") << at(QTime(10, 30, 3)) << 0 << at(QTime(10, 30, 30));
}

void TestScanRhythm::timerMendsAfterSuspendAndClockChanges() {
    QFETCH(QDateTime, changedTo);
    QFETCH(int, ticks);
    QFETCH(QDateTime, deadline);
    RhythmTimer t;
    auto& [clock, rhythm, timer, fired] = t;
    clock.set(changedTo);
    timer.checkDeadline();
    QCOMPARE(fired.size(), ticks);
    QCOMPARE(timer.deadline(), deadline);
}

// Enabling a timer that already runs must not start its countdown again: a user who keeps
// selecting would otherwise hold the scan back for ever.
void TestScanRhythm::enablingARunningTimerKeepsItsCountdown() {
    SettableClock clock(at(QTime(10, 30, 5)));
    Timer timer;
    // One full interval from each start, so that a restart would show.
    timer.followClock(clock, [](const QDateTime& now, int ms) { return now.addMSecs(ms); });
    timer.setInterval(30000);
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 35)));
    clock.set(at(QTime(10, 30, 25)));
    timer.setEnabled(true);
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 35)));
    // A stopped timer starts afresh.
    timer.setEnabled(false);
    timer.setEnabled(true);
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 55)));
}

void TestScanRhythm::shortenedCountdownIsOneOff() {
    RhythmTimer t;
    auto& [clock, rhythm, timer, fired] = t;
    timer.shortenCountdown(1000);
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 6)));
    // Never longer than it was.
    timer.shortenCountdown(5000);
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 6)));
    clock.set(at(QTime(10, 30, 6)));
    timer.checkDeadline();
    QCOMPARE(fired.size(), 1);
    QCOMPARE(timer.deadline(), at(QTime(10, 30, 30)));
}

// The tick at the start of 9:00 runs all five tasks of 9:00, in due order; the interval
// governs the ticks after it.
void TestScanRhythm::everyTaskOfAMinuteGetsItsTurn() {
    QList<TaskRecord> tasks;
    for (int i = 1; i <= 5; ++i)
        tasks << dueAt(QStringLiteral("Task %1").arg(i), QTime(9, 0));
    SchedulerFixture f(tasks);
    f.at(QTime(8, 59, 50));
    f.main().setScanInterval(30000);
    const QList<QDateTime> ticks = runClock(f, at(QTime(9, 1, 0)));

    const QStringList begun = beginLines(f.folder);
    QCOMPARE(begun.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(begun[i], QStringLiteral("Begin Task: Task %1 at 12/21/26, 9:00:00 AM").arg(i + 1));
    QCOMPARE(ticks, (QList<QDateTime>{at(QTime(9, 0, 0)), at(QTime(9, 0, 30)), at(QTime(9, 1, 0))}));
    QVERIFY(f.dialogs.messages.isEmpty());
}

// Started at any moment, the scan's first tick of a task's minute comes at the minute's start.
void TestScanRhythm::aTaskStartsWithinASecondOfItsMinute() {
    SchedulerFixture f({dueAt(QStringLiteral("Backup"), QTime(10, 31))});
    f.at(QTime(10, 30, 17, 400));
    f.main().setScanInterval(30000);
    runClock(f, at(QTime(10, 32, 0)));
    QCOMPARE(beginLines(f.folder), QStringList{QStringLiteral("Begin Task: Backup at 12/21/26, 10:31:00 AM")});
}

// A task with an unknown code stays where it is and due: it does not make the scan tick every
// second for the rest of its minute.
void TestScanRhythm::aStillDueTaskDoesNotHurryTheScan() {
    SchedulerFixture f({procedure(QStringLiteral("Odd"), QStringLiteral("XX"))});
    f.at(QTime(10, 29, 55));
    f.main().setScanInterval(30000);
    const QList<QDateTime> ticks = runClock(f, at(QTime(10, 31, 0)));
    QCOMPARE(ticks, (QList<QDateTime>{at(QTime(10, 30, 0)), at(QTime(10, 30, 30)), at(QTime(10, 31, 0))}));
}

// With 60 s, a scan that started late in a minute still ticks at the start of every minute.
void TestScanRhythm::intervalSixtyMissesNoMinute() {
    SchedulerFixture f({dueAt(QStringLiteral("A"), QTime(10, 1)), dueAt(QStringLiteral("B"), QTime(10, 2))});
    f.at(QTime(9, 59, 59, 900));
    f.main().setScanInterval(60000);
    const QList<QDateTime> ticks = runClock(f, at(QTime(10, 2, 30)));
    QCOMPARE(beginLines(f.folder), (QStringList{QStringLiteral("Begin Task: A at 12/21/26, 10:01:00 AM"),
                                                QStringLiteral("Begin Task: B at 12/21/26, 10:02:00 AM")}));
    QCOMPARE(ticks.first(), at(QTime(10, 0, 0)));
}

// A user who clicks the list every 20 seconds still sees a reminder-like task run on time.
void TestScanRhythm::listClicksDoNotHoldTheScanBack() {
    SchedulerFixture f({dueAt(QStringLiteral("Other"), QTime(8, 0)), dueAt(QStringLiteral("Due"), QTime(10, 31))});
    f.main().setScanInterval(30000);
    QListView* list = f.c().dblName;
    const auto clickList = [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    };
    QList<std::pair<QDateTime, std::function<void()>>> clicks;
    for (QDateTime t = at(QTime(10, 30, 10)); t < at(QTime(10, 32, 0)); t = t.addSecs(20))
        clicks.append({t, clickList});
    runClock(f, at(QTime(10, 32, 0)), clicks);
    QCOMPARE(f.state->SelectedTaskName, QStringLiteral("Other"));
    QCOMPARE(beginLines(f.folder), QStringList{QStringLiteral("Begin Task: Due at 12/21/26, 10:31:00 AM")});
}

// After a Delete the scan goes on, and the remaining tasks run without another selection.
void TestScanRhythm::aScanFollowsADelete() {
    SchedulerFixture f({dueAt(QStringLiteral("Gone"), QTime(10, 31)), dueAt(QStringLiteral("Stays"), QTime(10, 31))});
    f.main().setScanInterval(30000);
    QListView* list = f.c().dblName;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    f.dialogs.answers = {AnswerYes};
    QTest::mouseClick(f.c().cmdDelete, Qt::LeftButton);
    QCOMPARE(f.folder.names(), QStringList{QStringLiteral("Stays")});
    QVERIFY(f.main().Timer1().isRunning());
    runClock(f, at(QTime(10, 32, 0)));
    QCOMPARE(beginLines(f.folder), QStringList{QStringLiteral("Begin Task: Stays at 12/21/26, 10:31:00 AM")});
}

QTEST_MAIN(TestScanRhythm)
#include "tst_scanrhythm.moc"
