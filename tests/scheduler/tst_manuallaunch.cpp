// Launch Now: the task selected in the main list runs at once, with the manual log lines,
// LASTRESULT and LASTTRY untouched, and an advance only when AdvanceDateEnabled.

#include "schedulerfixture.h"

#include "ui_frmReminder.h"

#include "platform/ui.h"
#include "reminders/frmReminder.h"
#include "scheduler/manuallaunch.h"

using namespace tw;
using namespace tw::test;

namespace {
const QDate kToday(2026, 12, 21);

TaskRecord taskAt(const QString& name, const QString& freq, const QDate& date, const QTime& time) {
    TaskRecord r = procedure(name, freq);
    r.CMDLINE = QStringLiteral("/usr/bin/") + name.toLower();
    r.NEXTDATE = date;
    r.NEXTTIME = time;
    return r;
}

void select(SchedulerFixture& f, const QString& name) {
    QAbstractItemModel* list = f.c().dblName->model();
    const auto items = list->match(list->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    f.c().dblName->setCurrentIndex(items.first());
}

void launch(SchedulerFixture& f) {
    ManualLaunch(*f.engine).run([&f] { return f.main().currentListText(); });
}
} // namespace

class TestManualLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void runsTheSelectedTaskWithoutAdvancing();
    void advancesWhenAsked_data();
    void advancesWhenAsked();
    void spentOnceTaskNeverRunsOnScheduleAgain();
    void reminderWritesBothLinesAtOnce();
    void waitsForARunningTick();
    void failureNamesTheTaskAndAdvancesNothing();
    void macroStepsAfterTheStart();
};

void TestManualLaunch::runsTheSelectedTaskWithoutAdvancing() {
    SchedulerFixture f({taskAt("Alpha", "DA", kToday.addDays(3), QTime(8, 0)),
                        taskAt("Beta", "DA", kToday.addDays(3), QTime(9, 0)),
                        taskAt("Gamma", "DA", kToday.addDays(3), QTime(9, 0))});
    f.state->AdvanceDateEnabled = false;
    select(f, "Beta");
    f.main().setSelectionCommandsEnabled(true);
    bool checked = false;
    f.programs.onEvent = [&](const ProgramEvent&) {
        checked = true;
        QVERIFY(!f.main().Timer1().isEnabled());
        QVERIFY(!f.c().cmdLaunch->isEnabled() && !f.c().mnuDelete->isEnabled());
        QVERIFY(!f.c().dblName->isEnabled());
        QVERIFY(ui::isHourglass());
    };
    launch(f);

    QVERIFY(checked);
    QCOMPARE(f.programs.commandLines(), QStringList{"/usr/bin/beta"});
    QCOMPARE(logLines(f.folder), (QStringList{"[MANUAL LAUNCH] Begin Task: Beta at 12/21/26, 10:30:05 AM",
                                               "[MANUAL LAUNCH] End Task:   Beta at 12/21/26, 10:30:05 AM"}));
    const TaskRecord after = storedTask(f.folder, "Beta");
    QCOMPARE(after.LASTRESULT, -1);
    QCOMPARE(after.LASTTRY, QDate(2026, 12, 20));
    QCOMPARE(after.NEXTDATE, kToday.addDays(3));
    QCOMPARE(after.NEXTTIME, QTime(9, 0));

    QVERIFY(f.main().Timer1().isEnabled());
    QVERIFY(f.main().Timer1().isRunning());
    QVERIFY(f.c().dblName->isEnabled());
    QVERIFY(!ui::isHourglass());
    QCOMPARE(f.main().windowTitle(), QStringLiteral("Tickwell"));
    QVERIFY(!f.state->ScanInProgress && !f.state->RecordBusy);
    // The list's cursor is open again for the main window.
    QVERIFY(f.state->ListCursor && f.state->ListCursor->isOpen());
    QCOMPARE(f.state->ListCursor->recordCount(), 3);
}

void TestManualLaunch::advancesWhenAsked_data() {
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("lastResult");
    QTest::newRow("daily") << "DA" << kToday.addDays(4) << QTime(9, 0) << -1;
    QTest::newRow("hourly") << "HO" << kToday.addDays(3) << QTime(10, 0) << -1;
    QTest::newRow("once") << "ON" << kToday.addDays(3) << QTime(8, 59) << 0;
    QTest::newRow("unknown code") << "ZZ" << kToday.addDays(3) << QTime(9, 0) << -1;
}

void TestManualLaunch::advancesWhenAsked() {
    QFETCH(QString, freq);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(int, lastResult);
    SchedulerFixture f({taskAt("Job", freq, kToday.addDays(3), QTime(9, 0))});
    f.state->AdvanceDateEnabled = true;
    select(f, "Job");
    launch(f);

    QVERIFY(f.dialogs.messages.isEmpty());
    const TaskRecord after = storedTask(f.folder, "Job");
    QCOMPARE(after.NEXTDATE, date);
    QCOMPARE(after.NEXTTIME, time);
    QCOMPARE(after.LASTRESULT, lastResult);
    QCOMPARE(after.LASTTRY, QDate(2026, 12, 20));
    QCOMPARE(logLines(f.folder).size(), 2);
}

void TestManualLaunch::spentOnceTaskNeverRunsOnScheduleAgain() {
    SchedulerFixture f({taskAt("Once", "ON", kToday, QTime(10, 31))});
    f.state->AdvanceDateEnabled = true;
    select(f, "Once");
    launch(f);
    f.at(QTime(10, 30, 20));
    f.tick();
    f.at(QTime(10, 31, 5));
    f.tick();
    QCOMPARE(f.programs.commandLines().size(), 1);

    // Without advancing, it stays due at its time.
    SchedulerFixture g({taskAt("Once", "ON", kToday, QTime(10, 31))});
    g.state->AdvanceDateEnabled = false;
    select(g, "Once");
    launch(g);
    g.at(QTime(10, 31, 5));
    g.tick();
    QCOMPARE(g.programs.commandLines().size(), 2);
}

void TestManualLaunch::reminderWritesBothLinesAtOnce() {
    TaskRecord r = taskAt("Call", "DA", kToday.addDays(1), QTime(15, 0));
    r.TYPE = 2;
    r.CMDLINE = "N/A";
    SchedulerFixture f({r});
    select(f, "Call");
    launch(f);
    QVERIFY(f.programs.events.isEmpty());
    QVERIFY(f.windows->isVisible<frmReminder>());
    QCOMPARE(f.windows->find<frmReminder>()->controls().lblTime->text(), QStringLiteral("3:00:00 PM"));
    QCOMPARE(logLines(f.folder), (QStringList{"[MANUAL LAUNCH] Begin Task: Call at 12/21/26, 10:30:05 AM",
                                               "[MANUAL LAUNCH] End Task:   Call at 12/21/26, 10:30:05 AM"}));
}

void TestManualLaunch::waitsForARunningTick() {
    SchedulerFixture f({taskAt("Job", "DA", kToday.addDays(3), QTime(9, 0))});
    select(f, "Job");
    f.state->ScanInProgress = true;
    f.state->RecordBusy = true;
    int passesSeen = 0;
    QTimer tickEnds;
    connect(&tickEnds, &QTimer::timeout, this, [&] {
        if (++passesSeen == 50) {
            f.state->ScanInProgress = false;
            f.state->RecordBusy = false;
        }
    });
    tickEnds.start(0);
    int passesAtStart = -1;
    f.programs.onEvent = [&](const ProgramEvent&) { passesAtStart = passesSeen; };
    launch(f);
    QVERIFY(passesAtStart >= 50);

    // A tick that never ends holds the launch for its 10000 passes only.
    tickEnds.stop();
    f.state->ScanInProgress = true;
    select(f, "Job");
    launch(f);
    QCOMPARE(f.programs.commandLines().size(), 2);
    QVERIFY(!f.state->ScanInProgress);
}

void TestManualLaunch::failureNamesTheTaskAndAdvancesNothing() {
    SchedulerFixture f({taskAt("Job", "DA", kToday.addDays(3), QTime(9, 0))});
    f.state->AdvanceDateEnabled = true;
    f.programs.startFailure = LaunchFailure::OutOfMemory;
    select(f, "Job");
    launch(f);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("There is not enough memory available to launch the task: Job.  Close any other "
                            "applications you are working with.\n\nstart failed"));
    // No prefix: every failure line begins "Task Failed: ".
    const QStringList log = logLines(f.folder);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[1].startsWith(QLatin1String("Task Failed: Job at ")), qPrintable(log[1]));
    QCOMPARE(storedTask(f.folder, "Job").NEXTDATE, kToday.addDays(3));
    QVERIFY(f.main().Timer1().isEnabled());
    QCOMPARE(f.main().Timer1().interval(), f.state->ScanIntervalMs);
    QVERIFY(!f.state->ScanInProgress && !f.state->RecordBusy);
}

void TestManualLaunch::macroStepsAfterTheStart() {
    TaskRecord r = macroTask("Typing", {"0", "1", "0", "0"});
    r.NEXTDATE = kToday.addDays(2);
    SchedulerFixture f({r});
    f.state->AppActivateEnabled = true;
    select(f, "Typing");
    FastSeconds fast(f.main(), *f.state);
    bool flagsReleasedAfterStart = false;
    f.programs.onEvent = [&](const ProgramEvent& e) {
        if (e.kind == ProgramEvent::Activate)
            flagsReleasedAfterStart = !f.state->RecordBusy && !f.state->ScanInProgress;
    };
    launch(f);
    QVERIFY(flagsReleasedAfterStart);
    QCOMPARE(f.programs.keysSent(), (QStringList{"k1", "k3"}));
    QCOMPARE(storedTask(f.folder, "Typing").LASTRESULT, -1);
    QVERIFY(f.state->EndTaskRequested);
}

QTEST_MAIN(TestManualLaunch)
#include "tst_manuallaunch.moc"
