// Running a procedure: starting the program, the macro steps with their waits, End Task,
// activation and the wait for the program's window, and failures of a played step.

#include "schedulerfixture.h"

#include <QSignalSpy>

using namespace tw;
using namespace tw::test;

class TestTaskExecution : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void pausesTestedEachOnItsOwn_data();
    void pausesTestedEachOnItsOwn();
    void captionsAndEndTaskCommand();
    void waitCountsSeconds_data();
    void waitCountsSeconds();
    void endTaskDuringAWait();
    void minimisedProgramGetsNoKeys();
    void keysWaitForTheProgramsWindow_data();
    void keysWaitForTheProgramsWindow();
    void endTaskEndsTheWindowWait();
    void emptyStringInAPlayedStepFails();
    void missingProgramFileShowsNoRunningCaption();
    void desktopOptionsAndEndOfRun_data();
    void desktopOptionsAndEndOfRun();
};

void TestTaskExecution::pausesTestedEachOnItsOwn_data() {
    QTest::addColumn<QStringList>("pauses");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("no pauses") << QStringList{"0", "0", "0", "0"} << QStringList{"k1"};
    QTest::newRow("every step") << QStringList{"1", "2", "1", "1"} << QStringList{"k1", "k2", "k3", "k4", "k5"};
    QTest::newRow("first skipped") << QStringList{"0", "5", "0", "0"} << QStringList{"k1", "k3"};
    QTest::newRow("every other") << QStringList{"0", "1", "0", "1"} << QStringList{"k1", "k3", "k5"};
    QTest::newRow("last only") << QStringList{"0", "0", "0", "2"} << QStringList{"k1", "k5"};
}

void TestTaskExecution::pausesTestedEachOnItsOwn() {
    QFETCH(QStringList, pauses);
    QFETCH(QStringList, keys);
    SchedulerFixture f({macroTask(QStringLiteral("Macro"), pauses)});
    f.state->AppActivateEnabled = true;
    FastSeconds seconds(f.main(), *f.state);
    f.tick();

    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.messages.value(0).text));
    QCOMPARE(f.programs.keysSent(), keys);
    // Every keystroke step activates the program first.
    QList<ProgramEvent::Kind> kinds;
    for (const ProgramEvent& e : f.programs.events)
        kinds << e.kind;
    QList<ProgramEvent::Kind> expected{ProgramEvent::Start};
    for (qsizetype i = 0; i < keys.size(); ++i)
        expected << ProgramEvent::Activate << ProgramEvent::Keys;
    QCOMPARE(kinds, expected);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Macro")).LASTRESULT, 1);
}

void TestTaskExecution::captionsAndEndTaskCommand() {
    TaskRecord r = macroTask(QStringLiteral("Mail"), {"2", "0", "0", "0"});
    r.MINSEC[0] = 1;
    SchedulerFixture f({r});
    f.state->AppActivateEnabled = false;
    FastSeconds seconds(f.main(), *f.state);
    QStringList captions;
    connect(&f.main(), &QWidget::windowTitleChanged, this, [&](const QString& t) { captions << t; });
    bool endTaskEnabledDuringRun = true;
    f.programs.onEvent = [&](const ProgramEvent&) { endTaskEnabledDuringRun &= f.c().mnuEndTask->isEnabled(); };
    f.tick();

    QCOMPARE(captions, (QStringList{"Tickwell - Running 'Mail'", "Tickwell - Executing Macro1",
                                    "Tickwell - Waiting 2 Minute(s)", "Tickwell - Executing Macro2", "Tickwell"}));
    QVERIFY(endTaskEnabledDuringRun);
    QVERIFY(!f.c().mnuEndTask->isEnabled());
    // With activation off no window is activated; the keys go to the active window.
    QCOMPARE(f.programs.keysSent(), (QStringList{"k1", "k2"}));
    for (const ProgramEvent& e : f.programs.events)
        QVERIFY(e.kind != ProgramEvent::Activate);
}

void TestTaskExecution::waitCountsSeconds_data() {
    QTest::addColumn<QString>("pause");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("seconds");
    QTest::newRow("3 minutes") << "3" << 1 << 180;
    QTest::newRow("10 seconds") << "10" << 2 << 10;
    QTest::newRow("unit other than 1 is seconds") << "4" << 0 << 4;
}

void TestTaskExecution::waitCountsSeconds() {
    QFETCH(QString, pause);
    QFETCH(int, unit);
    QFETCH(int, seconds);
    TaskRecord r = macroTask(QStringLiteral("Wait"), {pause, "0", "0", "0"});
    r.MINSEC[0] = unit;
    SchedulerFixture f({r});
    FastSeconds fast(f.main(), *f.state);
    QStringList shown;
    int keysAtFirstTick = -1;
    fast.beforeTick = [&] {
        shown << f.c().lblSeconds->text();
        if (keysAtFirstTick < 0)
            keysAtFirstTick = int(f.programs.keysSent().size());
    };
    f.tick();

    QStringList expected;
    for (int n = 0; n < seconds; ++n)
        expected << QStringLiteral("[%1]").arg(n);
    QCOMPARE(shown, expected);
    QCOMPARE(keysAtFirstTick, 1);
    QCOMPARE(f.programs.keysSent(), (QStringList{"k1", "k2"}));
    QCOMPARE(f.c().lblSeconds->text(), QString());
    QCOMPARE(f.state->WaitSeconds, 0);
    QCOMPARE(f.main().tmrWait().interval(), 0);
}

void TestTaskExecution::endTaskDuringAWait() {
    SchedulerFixture f({macroTask(QStringLiteral("Long"), {"600", "5", "0", "0"})});
    FastSeconds fast(f.main(), *f.state);
    fast.beforeTick = [&] {
        if (f.state->WaitSeconds == 3)
            f.c().mnuEndTask->trigger();
    };
    QStringList captions;
    connect(&f.main(), &QWidget::windowTitleChanged, this, [&](const QString& t) { captions << t; });
    f.tick();

    QVERIFY(f.dialogs.messages.isEmpty());
    // The wait ends at once; the next executing caption still shows; no further keys or waits.
    QCOMPARE(f.programs.keysSent(), QStringList{"k1"});
    QCOMPARE(captions, (QStringList{"Tickwell - Running 'Long'", "Tickwell - Executing Macro1",
                                    "Tickwell - Waiting 600 Second(s)", "Tickwell - Executing Macro2", "Tickwell"}));
    QCOMPARE(f.main().tmrWait().interval(), 0);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Long")).LASTRESULT, 1);
    QCOMPARE(logLines(f.folder).size(), 2);
}

void TestTaskExecution::minimisedProgramGetsNoKeys() {
    TaskRecord r = macroTask(QStringLiteral("Hidden"), {"1", "0", "0", "0"});
    r.WINDOWSTATE = 2;
    SchedulerFixture f({r});
    f.tick();
    QCOMPARE(f.programs.events.size(), 1);
    QCOMPARE(f.programs.events[0].windowState, 2);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Hidden")).LASTRESULT, 1);
    QCOMPARE(f.main().windowTitle(), QStringLiteral("Tickwell"));
}

void TestTaskExecution::keysWaitForTheProgramsWindow_data() {
    QTest::addColumn<bool>("appActivate");
    QTest::addColumn<int>("windowAfterPolls");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("failed");
    QTest::newRow("window comes late") << true << 40 << QStringList{"k1", "k2"} << false;
    QTest::newRow("window comes late, no activation") << false << 40 << QStringList{"k1", "k2"} << false;
    QTest::newRow("never a window") << true << -1 << QStringList{} << true;
    // Without activation the keys go to the active window once the wait is over.
    QTest::newRow("never a window, no activation") << false << -1 << QStringList{"k1", "k2"} << false;
}

void TestTaskExecution::keysWaitForTheProgramsWindow() {
    QFETCH(bool, appActivate);
    QFETCH(int, windowAfterPolls);
    QFETCH(QStringList, keys);
    QFETCH(bool, failed);
    SchedulerFixture f({macroTask(QStringLiteral("Editor"), {"1", "0", "0", "0"})});
    f.state->AppActivateEnabled = appActivate;
    f.programs.windowAfterPolls = windowAfterPolls;
    f.programs.windowTimeout = windowAfterPolls < 0 ? 300 : 60000;
    FastSeconds fast(f.main(), *f.state);
    f.tick();

    QCOMPARE(f.programs.keysSent(), keys);
    QCOMPARE(f.dialogs.messages.size(), failed ? 1 : 0);
    for (const ProgramEvent& e : f.programs.events) {
        if (e.kind == ProgramEvent::Activate)
            QVERIFY(e.windowShown);
        if (e.kind == ProgramEvent::Keys && windowAfterPolls >= 0)
            QVERIFY(e.windowShown);
    }
    QCOMPARE(storedTask(f.folder, QStringLiteral("Editor")).LASTRESULT, failed ? -1 : 1);
}

void TestTaskExecution::endTaskEndsTheWindowWait() {
    SchedulerFixture f({macroTask(QStringLiteral("Slow"), {"0", "0", "0", "0"})});
    f.state->AppActivateEnabled = true;
    f.programs.windowAfterPolls = -1;
    f.programs.windowTimeout = 600000;
    // End Task once the wait for the window has begun.
    QTimer endTask;
    connect(&endTask, &QTimer::timeout, this, [&] {
        if (f.programs.windowPolls() > 5)
            f.c().mnuEndTask->trigger();
    });
    endTask.start(0);
    f.tick();

    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(f.programs.keysSent().isEmpty());
    QCOMPARE(storedTask(f.folder, QStringLiteral("Slow")).LASTRESULT, 1);
    QCOMPARE(logLines(f.folder).size(), 2);
}

void TestTaskExecution::emptyStringInAPlayedStepFails() {
    TaskRecord r = macroTask(QStringLiteral("Gap"), {"1", "0", "0", "0"});
    r.MACRO[1] = QVariant();
    SchedulerFixture f({r});
    FastSeconds fast(f.main(), *f.state);
    f.tick();

    QCOMPARE(f.programs.keysSent(), QStringList{"k1"});
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.startsWith(QLatin1String("There was an error while performing the task: 'Gap'")));
    QCOMPARE(storedTask(f.folder, QStringLiteral("Gap")).LASTRESULT, -1);
    const QStringList log = logLines(f.folder);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[1].endsWith(QLatin1String(": MACRO2 is empty")), qPrintable(log[1]));
    QVERIFY(!f.c().mnuEndTask->isEnabled());
    QCOMPARE(f.main().tmrWait().interval(), 0);
}

void TestTaskExecution::missingProgramFileShowsNoRunningCaption() {
    SchedulerFixture f({procedure(QStringLiteral("Gone"))});
    f.programs.startFailure = LaunchFailure::FileNotFound;
    QSignalSpy titles(&f.main(), &QWidget::windowTitleChanged);
    f.tick();
    for (const QList<QVariant>& t : titles)
        QVERIFY(!t[0].toString().contains(QLatin1String("Running")));
    QCOMPARE(f.dialogs.messages.value(0).title, QStringLiteral("File Not Found"));
}

void TestTaskExecution::desktopOptionsAndEndOfRun_data() {
    QTest::addColumn<bool>("underX11");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<bool>("keysFail");
    QTest::newRow("success") << true << false << false;
    QTest::newRow("failure") << false << true << true;
}

void TestTaskExecution::desktopOptionsAndEndOfRun() {
    QFETCH(bool, underX11);
    QFETCH(bool, portal);
    QFETCH(bool, keysFail);
    SchedulerFixture f({macroTask(QStringLiteral("Run"), {"0", "0", "0", "0"})});
    f.state->StartUnderX11 = underX11;
    f.state->WaylandPortal = portal;
    if (keysFail)
        f.programs.failingKeys << QStringLiteral("k1");
    int endedAtStart = -1;
    f.programs.onEvent = [&](const ProgramEvent& e) {
        if (e.kind == ProgramEvent::Start)
            endedAtStart = f.programs.runsEnded;
    };
    f.tick();

    // The settings of this run reach the seam before the program starts; the run's end is
    // told once, whatever the outcome.
    QCOMPARE(f.programs.desktopOptions.size(), 1);
    QCOMPARE(f.programs.desktopOptions[0].startUnderX11, underX11);
    QCOMPARE(f.programs.desktopOptions[0].waylandPortal, portal);
    QCOMPARE(endedAtStart, 0);
    QCOMPARE(f.programs.runsEnded, 1);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Run")).LASTRESULT, keysFail ? -1 : 1);
}

QTEST_MAIN(TestTaskExecution)
#include "tst_taskexecution.moc"
