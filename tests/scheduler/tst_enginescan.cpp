// The scan under load and while the user has a message open: no due task is lost, none runs
// twice, and Advance All moves on only what is still missed. The engine alone, on a fake clock.

#include "enginefixture.h"

#include <QCoreApplication>
#include <QHash>
#include <QtTest>

using namespace tw;
using namespace tw::test;

namespace {

QDateTime at(const QTime& time, const QDate& date = kEngineToday) { return QDateTime(date, time); }

TaskRecord dueAt(const QString& name, const QTime& time, const QString& freq = QStringLiteral("DA")) {
    TaskRecord r = procedure(name, freq);
    r.CMDLINE = QStringLiteral("/bin/") + name;
    r.NEXTTIME = time;
    return r;
}

// A procedure whose one keystroke step fails (the programs double refuses those keys).
TaskRecord failingAt(const QString& name, const QTime& time) {
    TaskRecord r = dueAt(name, time);
    r.ISMACRO = true;
    r.MACRO[0] = QStringLiteral("fail ") + name;
    for (int k = 0; k < 4; ++k)
        r.PAUSE[k] = QStringLiteral("0");
    return r;
}

// Moves the clock to each of Timer1's deadlines up to `until` and lets the timer fire there, as
// the real clock would. Runs may move the clock on by themselves; it never goes back.
void runClock(EngineFixture& f, const QDateTime& until) {
    for (int guard = 0; guard < 100000; ++guard) {
        Timer& timer = f.engine.Timer1();
        if (!timer.isRunning() || timer.deadline() > until)
            break;
        if (timer.deadline() > f.clock.now())
            f.clock.set(timer.deadline());
        timer.checkDeadline();
    }
    if (until > f.clock.now())
        f.clock.set(until);
}

// How often each command line was started.
QHash<QString, int> startsPerProgram(const RecordingPrograms& programs) {
    QHash<QString, int> starts;
    for (const QString& line : programs.commandLines())
        ++starts[line];
    return starts;
}

void addTasks(EngineFixture& f, const QList<TaskRecord>& records) {
    auto db = Database::open(f.folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    for (const TaskRecord& r : records)
        addTaskRecord(*cursor, r);
}

} // namespace

class TestEngineScan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "C"); }

    void aTaskDueWhileAnErrorIsOpenRunsOnTime();
    void failuresAreShownOneAfterAnother();
    void everyTaskOfACrowdedMinuteRuns();
    void noTaskStarvesUnderASteadyLoad();
    void advanceAllMovesOnlyWhatIsStillMissed();
};

// A failure's message waits for the user after its tick; the scan timer runs meanwhile and the
// next minute's task starts in its minute.
void TestEngineScan::aTaskDueWhileAnErrorIsOpenRunsOnTime() {
    EngineFixture f({failingAt(QStringLiteral("Broken"), QTime(10, 30)), dueAt(QStringLiteral("Next"), QTime(10, 31))});
    f.programs.failingKeys = {QStringLiteral("fail Broken")};
    f.state.ScanIntervalMs = 30000;
    f.engine.Timer1().setInterval(30000);

    QStringList startedWhileOpen;
    bool timerRanWhileOpen = false;
    bool first = true;
    f.observer.onError = [&](const QString&) {
        if (!std::exchange(first, false))
            return;
        timerRanWhileOpen = f.engine.Timer1().isRunning();
        // The user leaves the first message open for two minutes.
        runClock(f, at(QTime(10, 32, 30)));
        startedWhileOpen = f.programs.commandLines();
    };
    f.engine.tick();

    QVERIFY(timerRanWhileOpen);
    QVERIFY(startedWhileOpen.contains(QStringLiteral("/bin/Next")));
    const QStringList log = f.log();
    QVERIFY(log.contains(QStringLiteral("Begin Task: Next at 12/21/26, 10:31:00 AM")));
    QCOMPARE(f.stored(QStringLiteral("Next")).NEXTDATE, kEngineToday.addDays(1));
    // The failed task was tried again while its minute lasted, and its message waits behind
    // the open one only once.
    QCOMPARE(f.observer.errors.size(), 2);
    QVERIFY(f.observer.errors[0].contains(QLatin1String("'Broken'")));
    QCOMPARE(f.observer.errors[1], f.observer.errors[0]);
}

// Two failures while one message is open: each message comes after the one before has been
// answered, none is lost.
void TestEngineScan::failuresAreShownOneAfterAnother() {
    EngineFixture f({failingAt(QStringLiteral("First"), QTime(10, 30)), failingAt(QStringLiteral("Second"), QTime(10, 31)),
                     failingAt(QStringLiteral("Third"), QTime(10, 31))});
    f.programs.failingKeys = {QStringLiteral("fail First"), QStringLiteral("fail Second"), QStringLiteral("fail Third")};
    f.state.ScanIntervalMs = 60000;
    f.engine.Timer1().setInterval(60000);

    int open = 0;
    int mostOpen = 0;
    f.observer.onError = [&](const QString& text) {
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (text.contains(QLatin1String("'First'")))
            runClock(f, at(QTime(10, 31, 30)));
        --open;
    };
    f.engine.tick();

    QCOMPARE(mostOpen, 1);
    QCOMPARE(f.observer.errors.size(), 3);
    QVERIFY(f.observer.errors[0].contains(QLatin1String("'First'")));
    QVERIFY(f.observer.errors[1].contains(QLatin1String("'Second'")));
    QVERIFY(f.observer.errors[2].contains(QLatin1String("'Third'")));
    // Each failed run keeps its attempt and its date; nothing is recorded as done.
    for (const char* name : {"First", "Second", "Third"}) {
        const TaskRecord r = f.stored(QString::fromLatin1(name));
        QCOMPARE(r.LASTRESULT, -1);
        QCOMPARE(r.NEXTDATE, kEngineToday);
    }
}

// 300 tasks in one minute, each start taking a second: they run in due order, each once, the
// later ones minutes after their own, and none is listed as missed while it waits.
void TestEngineScan::everyTaskOfACrowdedMinuteRuns() {
    EngineFixture f;
    QList<TaskRecord> tasks;
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        // Seconds within the minute set the due order against the table order.
        const QString name = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
        tasks << dueAt(name, QTime(10, 30, 59 - i % 60));
    }
    addTasks(f, tasks);
    for (int second = 0; second < 60; ++second)
        for (int i = 0; i < 300; ++i)
            if (59 - i % 60 == second)
                expected << QStringLiteral("/bin/T%1").arg(i, 3, 10, QLatin1Char('0'));
    f.state.RetroScanEnabled = true;
    f.state.ScanIntervalMs = 30000;
    f.at(QTime(10, 29, 50));
    f.engine.Timer1().setInterval(30000);
    f.programs.onEvent = [&](const ProgramEvent& e) {
        if (e.kind == ProgramEvent::Start)
            f.clock.advanceSeconds(1);
    };
    runClock(f, at(QTime(10, 40)));

    QCOMPARE(f.programs.commandLines(), expected);
    for (const MissedTask& m : f.observer.missed)
        QFAIL(qPrintable(QStringLiteral("listed as missed: ") + m.name));
    QCOMPARE(f.stored(QStringLiteral("T299")).NEXTDATE, kEngineToday.addDays(1));
    QCOMPARE(f.log().size(), 600);
    QVERIFY(f.log().last().startsWith(QLatin1String("End Task:   T")));
    QVERIFY(f.engine.runQueue().isEmpty());
}

// 200 tasks every minute, more than one tick starts: for ten minutes each of them runs once in
// every minute, the last one as often as the first.
void TestEngineScan::noTaskStarvesUnderASteadyLoad() {
    EngineFixture f;
    QList<TaskRecord> tasks;
    for (int i = 0; i < 200; ++i) {
        TaskRecord r = dueAt(QStringLiteral("M%1").arg(i), QTime(10, 30), QStringLiteral("MN"));
        r.INTERVAL = 1;
        tasks << r;
    }
    addTasks(f, tasks);
    QVERIFY(tasks.size() > kStartsPerTick);
    f.state.ScanIntervalMs = 30000;
    f.at(QTime(10, 29, 58));
    f.engine.Timer1().setInterval(30000);
    QHash<QString, QSet<int>> minutesRun;
    f.programs.onEvent = [&](const ProgramEvent& e) {
        if (e.kind != ProgramEvent::Start)
            return;
        minutesRun[e.text].insert(f.clock.now().time().minute());
        f.clock.set(f.clock.now().addMSecs(150));
    };
    runClock(f, at(QTime(10, 39, 59)));

    const QHash<QString, int> starts = startsPerProgram(f.programs);
    QCOMPARE(starts.size(), 200);
    for (auto it = starts.cbegin(); it != starts.cend(); ++it) {
        QCOMPARE(it.value(), 10);
        QCOMPARE(minutesRun[it.key()].size(), 10);
    }
    QCOMPARE(f.stored(QStringLiteral("M199")).NEXTTIME, QTime(10, 40));
}

// The missed-task list was filled; then one listed task ran by hand and one was deleted. Advance
// All moves on the task that is still missed and leaves the others as they are.
void TestEngineScan::advanceAllMovesOnlyWhatIsStillMissed() {
    const QDate yesterday = kEngineToday.addDays(-1);
    TaskRecord missed = dueAt(QStringLiteral("Missed"), QTime(9, 0));
    missed.NEXTDATE = yesterday;
    TaskRecord ranSince = dueAt(QStringLiteral("RanSince"), QTime(11, 0));
    ranSince.NEXTDATE = yesterday;
    TaskRecord gone = dueAt(QStringLiteral("Gone"), QTime(9, 0));
    gone.NEXTDATE = yesterday;
    EngineFixture f({missed, ranSince, gone});
    f.state.RetroScanEnabled = true;
    f.engine.tick();
    QCOMPARE(f.observer.missed.size(), 3);
    f.observer.rows = f.observer.missed;

    // Launched by hand with date advancing: now due at 11:00 today, no longer missed.
    f.state.AdvanceDateEnabled = true;
    f.engine.launchNow([] { return QStringLiteral("RanSince"); });
    QCOMPARE(f.stored(QStringLiteral("RanSince")).NEXTDATE, kEngineToday);
    {
        auto db = Database::open(f.folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
            if (textField(*cursor, field::TASKNAME) == QLatin1String("Gone"))
                cursor->deleteRecord();
    }

    f.engine.AutoAdvance();

    QCOMPARE(f.stored(QStringLiteral("Missed")).NEXTDATE, kEngineToday);
    const TaskRecord after = f.stored(QStringLiteral("RanSince"));
    QCOMPARE(after.NEXTDATE, kEngineToday);
    QCOMPARE(after.NEXTTIME, QTime(11, 0));
    QCOMPARE(f.observer.rows[0].date, QStringLiteral("12/21/26"));
    QVERIFY(f.observer.saw(QStringLiteral("row 0 advanced")));
    QVERIFY(!f.observer.saw(QStringLiteral("row 1 advanced")));
    QVERIFY(!f.observer.saw(QStringLiteral("row 2 advanced")));
    QVERIFY(f.observer.errors.isEmpty());
    QVERIFY(f.engine.Timer1().isEnabled());
}

QTEST_GUILESS_MAIN(TestEngineScan)
#include "tst_enginescan.moc"
