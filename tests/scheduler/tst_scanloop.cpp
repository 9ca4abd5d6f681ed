// The scan tick: the due test, one task per tick, the log, the reminder hand-off, the
// advance, the missed-task check and the error path.

#include "schedulerfixture.h"

#include "ui_Form2.h"
#include "ui_frmNotify.h"
#include "ui_frmReminder.h"

#include "editing/Form2.h"
#include "platform/ui.h"
#include "reminders/frmReminder.h"
#include "views/frmNotify.h"
#include "store/textforms.h"

#include <QDir>

using namespace tw;
using namespace tw::test;

namespace {
const QDate kToday(2026, 12, 21);
}

class TestScanLoop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void dueTest_data();
    void dueTest();
    void runsEveryDueTaskInDueOrder();
    void scheduledRunInOrder();
    void emptyTableOnlyUpdatesTheScan();
    void intervalZeroDoesNotRunAgainInItsMinute();
    void reminderShownAndAdvancedInTheSameTick();
    void reminderMessageDoesNotHoldTheScan();
    void propertiesDialogShowsTheAdvancedTask_data();
    void propertiesDialogShowsTheAdvancedTask();
    void missedTaskCheck_data();
    void missedTaskCheck();
    void missedTaskCheckHeldByFlags_data();
    void missedTaskCheckHeldByFlags();
    void errorPath_data();
    void errorPath();
    void unwritableLogDoesNotStopTheTask();
    void failedAdvanceCommitsNothing();
};

void TestScanLoop::dueTest_data() {
    QTest::addColumn<QDate>("nextDate");
    QTest::addColumn<QTime>("nextTime");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QString>("freq");
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("due");

    QTest::newRow("same minute") << kToday << QTime(10, 30) << false << "DA" << -1 << QTime(10, 30, 5) << true;
    QTest::newRow("last second of the minute") << kToday << QTime(10, 30) << false << "DA" << 1 << QTime(10, 30, 59) << true;
    QTest::newRow("10:30:59 against 10:31") << kToday << QTime(10, 31) << false << "DA" << -1 << QTime(10, 30, 59) << false;
    QTest::newRow("10:31:00 against 10:31") << kToday << QTime(10, 31) << false << "DA" << -1 << QTime(10, 31, 0) << true;
    QTest::newRow("minute passed") << kToday << QTime(10, 30) << false << "DA" << -1 << QTime(10, 31, 0) << false;
    QTest::newRow("other half of the day") << kToday << QTime(22, 30) << false << "DA" << -1 << QTime(10, 30, 5) << false;
    QTest::newRow("yesterday") << kToday.addDays(-1) << QTime(10, 30) << false << "DA" << -1 << QTime(10, 30, 5) << false;
    QTest::newRow("tomorrow") << kToday.addDays(1) << QTime(10, 30) << false << "DA" << -1 << QTime(10, 30, 5) << false;
    QTest::newRow("disabled") << kToday << QTime(10, 30) << true << "DA" << -1 << QTime(10, 30, 5) << false;
    QTest::newRow("once, pending") << kToday << QTime(10, 30) << false << "ON" << -1 << QTime(10, 30, 5) << true;
    QTest::newRow("once, spent") << kToday << QTime(10, 30) << false << "ON" << 0 << QTime(10, 30, 5) << false;
    QTest::newRow("once at 12:00 AM moved back to 11:59 PM")
        << kToday << QTime(23, 59) << false << "ON" << 0 << QTime(23, 59, 10) << false;
    QTest::newRow("unknown code still runs") << kToday << QTime(10, 30) << false << "XX" << -1 << QTime(10, 30, 5) << true;
}

void TestScanLoop::dueTest() {
    QFETCH(QDate, nextDate);
    QFETCH(QTime, nextTime);
    QFETCH(bool, disabled);
    QFETCH(QString, freq);
    QFETCH(int, lastResult);
    QFETCH(QTime, now);
    QFETCH(bool, due);

    TaskRecord r = procedure(QStringLiteral("Backup"), freq);
    r.NEXTDATE = nextDate;
    r.NEXTTIME = nextTime;
    r.DISABLED = disabled;
    r.LASTRESULT = lastResult;
    SchedulerFixture f({r});
    f.at(now);
    f.tick();

    QCOMPARE(f.programs.commandLines().size(), due ? 1 : 0);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Backup")).LASTTRY, due ? kToday : QDate(2026, 12, 20));
    QCOMPARE(logLines(f.folder).size(), due ? 2 : 0);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestScanLoop::runsEveryDueTaskInDueOrder() {
    TaskRecord first = procedure(QStringLiteral("First"));
    first.CMDLINE = QStringLiteral("/bin/first");
    first.NEXTTIME = QTime(10, 30, 40);  // same minute, later in it than "Second"
    TaskRecord second = procedure(QStringLiteral("Second"));
    second.CMDLINE = QStringLiteral("/bin/second");
    SchedulerFixture f({procedure(QStringLiteral("Later"), "DA"), first, second});
    // "Later" is due tomorrow.
    {
        auto db = Database::open(f.folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        cursor->edit();
        cursor->setValue(field::NEXTDATE, kToday.addDays(1));
        cursor->update();
    }

    // One tick starts every task due in its minute, by next date and time, not table order.
    f.tick();
    QCOMPARE(f.programs.commandLines(), (QStringList{QStringLiteral("/bin/second"), QStringLiteral("/bin/first")}));
    f.at(QTime(10, 30, 35));
    f.tick();
    QCOMPARE(f.programs.commandLines().size(), 2);

    const QStringList log = logLines(f.folder);
    QCOMPARE(log.size(), 4);
    QVERIFY(log[0].startsWith(QLatin1String("Begin Task: Second at ")));
    QVERIFY(log[1].startsWith(QLatin1String("End Task:   Second at ")));
    QVERIFY(log[2].startsWith(QLatin1String("Begin Task: First at ")));
    QCOMPARE(storedTask(f.folder, QStringLiteral("First")).NEXTDATE, kToday.addDays(1));
    QCOMPARE(storedTask(f.folder, QStringLiteral("Later")).LASTTRY, QDate(2026, 12, 20));
}

void TestScanLoop::scheduledRunInOrder() {
    TaskRecord r = procedure(QStringLiteral("Backup"));
    r.CMDLINE = QStringLiteral("/usr/bin/backup --all");
    r.WINDOWSTATE = 3;
    SchedulerFixture f({r});
    auto& c = f.c();
    f.main().setSelectionCommandsEnabled(true);

    bool checkedDuringRun = false;
    f.programs.onEvent = [&](const ProgramEvent& e) {
        if (e.kind != ProgramEvent::Start)
            return;
        checkedDuringRun = true;
        QCOMPARE(f.main().Timer1().interval(), 0);
        QVERIFY(f.state->ScanInProgress);
        QVERIFY(ui::isHourglass());
        QVERIFY(!c.cmdDelete->isEnabled() && !c.cmdLaunch->isEnabled() && !c.cmdProperties->isEnabled());
        QVERIFY(!c.mnuDelete->isEnabled() && !c.mnuLaunch->isEnabled() && !c.mnuProperties->isEnabled());
        QVERIFY(!c.dblName->isEnabled());
        QVERIFY(c.mnuEndTask->isEnabled());
        // The attempt is recorded and the begin line written before the program starts.
        QCOMPARE(storedTask(f.folder, QStringLiteral("Backup")).LASTTRY, kToday);
        QCOMPARE(logLines(f.folder), QStringList{QStringLiteral("Begin Task: Backup at 12/21/26, 10:30:05 AM")});
    };
    f.tick();

    QVERIFY(checkedDuringRun);
    QCOMPARE(f.programs.events.size(), 1);
    QCOMPARE(f.programs.events[0].text, QStringLiteral("/usr/bin/backup --all"));
    QCOMPARE(f.programs.events[0].windowState, 3);
    QCOMPARE(c.lblScan->text(), QStringLiteral("10:30:05 AM"));
    QCOMPARE(logLines(f.folder), (QStringList{QStringLiteral("Begin Task: Backup at 12/21/26, 10:30:05 AM"),
                                               QStringLiteral("End Task:   Backup at 12/21/26, 10:30:05 AM")}));
    const TaskRecord after = storedTask(f.folder, QStringLiteral("Backup"));
    QCOMPARE(after.LASTRESULT, 1);
    QCOMPARE(after.NEXTDATE, kToday.addDays(1));
    QCOMPARE(after.NEXTTIME, QTime(10, 30));

    // After the tick: timer restored, pointer and caption normal, flags clear, the list usable
    // and the selection commands still disabled.
    QCOMPARE(f.main().Timer1().interval(), f.state->ScanIntervalMs);
    QVERIFY(f.main().Timer1().isRunning());
    QVERIFY(!ui::isHourglass());
    QCOMPARE(f.main().windowTitle(), QStringLiteral("Tickwell"));
    QVERIFY(!f.state->ScanInProgress && !f.state->RecordBusy);
    QVERIFY(f.state->EndTaskRequested);
    QVERIFY(!c.mnuEndTask->isEnabled());
    QVERIFY(c.dblName->isEnabled());
    QVERIFY(!c.cmdLaunch->isEnabled());
}

void TestScanLoop::emptyTableOnlyUpdatesTheScan() {
    SchedulerFixture f;
    f.state->RetroScanEnabled = true;
    f.state->EndTaskRequested = true;
    f.at(QTime(21, 5, 7));
    f.tick();
    QCOMPARE(f.c().lblScan->text(), QStringLiteral("9:05:07 PM"));
    QCOMPARE(f.main().Timer1().interval(), f.state->ScanIntervalMs);
    QVERIFY(!f.state->EndTaskRequested);
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(!f.windows->isVisible<frmNotify>());
    QVERIFY(!f.state->NotifyPending);
    QVERIFY(!QFile::exists(f.folder.file("TickLog.log")));
}

void TestScanLoop::intervalZeroDoesNotRunAgainInItsMinute() {
    SchedulerFixture f({procedure(QStringLiteral("Zero"), "MN", 0)});
    f.tick();
    f.at(QTime(10, 30, 40));
    f.tick();
    QCOMPARE(f.programs.commandLines().size(), 1);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Zero")).NEXTTIME, QTime(10, 31));
}

void TestScanLoop::reminderShownAndAdvancedInTheSameTick() {
    TaskRecord r = procedure(QStringLiteral("Dentist"), "WE");
    r.TYPE = 2;
    r.CMDLINE = QStringLiteral("N/A");
    r.DETAIL = QStringLiteral("Bring the forms");
    TaskRecord plain = r;
    plain.TASKNAME = QStringLiteral("Call home");
    plain.DETAIL = QVariant();
    plain.NEXTTIME = QTime(10, 31);
    SchedulerFixture f({r, plain});

    f.tick();
    frmReminder* reminder = f.windows->find<frmReminder>();
    QVERIFY(reminder && reminder->isVisible());
    QVERIFY(f.state->ReminderShowing);
    auto& rc = reminder->controls();
    QCOMPARE(rc.lblSubject->text(), QStringLiteral("Dentist"));
    QCOMPARE(rc.lblTime->text(), QStringLiteral("10:30:00 AM"));
    QCOMPARE(rc.lblDate->text(), QStringLiteral("12/21/26"));
    QCOMPARE(rc.txtDetail->toPlainText(), QStringLiteral("Bring the forms"));
    QVERIFY(f.programs.events.isEmpty());
    QCOMPARE(logLines(f.folder).size(), 2);
    const TaskRecord after = storedTask(f.folder, QStringLiteral("Dentist"));
    QCOMPARE(after.NEXTDATE, kToday.addDays(7));
    QCOMPARE(after.LASTRESULT, -1);

    // The next reminder reuses the window and leaves no detail behind.
    f.at(QTime(10, 31, 2));
    f.tick();
    QCOMPARE(f.windows->find<frmReminder>(), reminder);
    QCOMPARE(rc.lblSubject->text(), QStringLiteral("Call home"));
    QCOMPARE(rc.lblTime->text(), QStringLiteral("10:31:00 AM"));
    QCOMPARE(rc.txtDetail->toPlainText(), QString());
}

// The reminder's message about its position waits for the user after the tick: meanwhile the
// scan timer runs, and the next minute's task starts in its minute.
void TestScanLoop::reminderMessageDoesNotHoldTheScan() {
    TaskRecord r = procedure(QStringLiteral("Dentist"), "WE");
    r.TYPE = 2;
    r.CMDLINE = QStringLiteral("N/A");
    TaskRecord next = procedure(QStringLiteral("Next"));
    next.CMDLINE = QStringLiteral("/bin/next");
    next.NEXTTIME = QTime(10, 31);
    SchedulerFixture f({r, next});
    f.main().setScanInterval(30000);
    ui::setOnTopRefused(true);
    bool scanRanMeanwhile = false;
    f.dialogs.onMessage = [&](const MessageCall& call) {
        if (!call.text.startsWith(QLatin1String("Could not set the reminder")))
            return;
        QVERIFY(f.main().Timer1().isRunning());
        QVERIFY(!f.state->ScanInProgress);
        QVERIFY(f.windows->find<frmReminder>()->isVisible());
        // The user reads the message for a minute.
        for (int guard = 0; guard < 10 && f.programs.events.isEmpty(); ++guard) {
            f.clock.set(f.main().Timer1().deadline());
            f.main().Timer1().checkDeadline();
        }
        scanRanMeanwhile = f.programs.commandLines() == QStringList{QStringLiteral("/bin/next")};
    };
    f.tick();
    ui::setOnTopRefused(false);

    QVERIFY(scanRanMeanwhile);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].flags, 48);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Dentist")).NEXTDATE, kToday.addDays(7));
    QVERIFY(logLines(f.folder).contains(QStringLiteral("Begin Task: Next at 12/21/26, 10:31:00 AM")));
}

void TestScanLoop::propertiesDialogShowsTheAdvancedTask_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("shownTask");
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");

    QTest::newRow("visible on the task") << true << "Backup" << "HO" << "12/21/26" << "11:30 AM";
    QTest::newRow("visible on another task") << true << "Other" << "HO" << "__/__/__" << "__:__ __";
    QTest::newRow("visible, once-only") << true << "Backup" << "ON" << "__/__/__" << "__:__ __";
    // Hidden, the dialog's cursor is moved to the first record, which is the task itself.
    QTest::newRow("hidden") << false << "Other" << "DA" << "12/22/26" << "10:30 AM";
}

void TestScanLoop::propertiesDialogShowsTheAdvancedTask() {
    QFETCH(bool, visible);
    QFETCH(QString, shownTask);
    QFETCH(QString, freq);
    QFETCH(QString, date);
    QFETCH(QString, time);

    SchedulerFixture f({procedure(QStringLiteral("Backup"), freq), procedure(QStringLiteral("Other"))});
    f.at(QTime(10, 30, 5));
    // Only Backup is due: Other waits for tomorrow.
    {
        auto db = Database::open(f.folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        cursor->moveNext();
        cursor->edit();
        cursor->setValue(field::NEXTDATE, kToday.addDays(1));
        cursor->update();
    }
    Form2& properties = f.windows->get<Form2>();
    TableCursor& props = *f.state->PropsCursor;
    for (props.moveFirst(); textField(props, field::TASKNAME) != shownTask;)
        props.moveNext();
    if (visible)
        properties.show();

    f.tick();
    QCOMPARE(textField(props, field::TASKNAME), visible ? shownTask : QStringLiteral("Backup"));
    QCOMPARE(properties.controls().txtNewDate->displayText(), date);
    QCOMPARE(properties.controls().txtNewTime->displayText(), time);
}

void TestScanLoop::missedTaskCheck_data() {
    QTest::addColumn<QDate>("nextDate");
    QTest::addColumn<QTime>("nextTime");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QString>("freq");
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<bool>("listed");

    const QDate yesterday = kToday.addDays(-1);
    QTest::newRow("yesterday") << yesterday << QTime(22, 0) << false << "DA" << 1 << true;
    QTest::newRow("earlier today") << kToday << QTime(10, 29) << false << "WE" << -1 << true;
    QTest::newRow("later today") << kToday << QTime(10, 31) << false << "DA" << -1 << false;
    QTest::newRow("tomorrow") << kToday.addDays(1) << QTime(1, 0) << false << "DA" << -1 << false;
    QTest::newRow("disabled") << yesterday << QTime(22, 0) << true << "DA" << -1 << false;
    QTest::newRow("once, pending") << yesterday << QTime(22, 0) << false << "ON" << -1 << true;
    QTest::newRow("once, spent") << yesterday << QTime(22, 0) << false << "ON" << 0 << false;
    QTest::newRow("once, started") << yesterday << QTime(22, 0) << false << "ON" << 1 << false;
}

void TestScanLoop::missedTaskCheck() {
    QFETCH(QDate, nextDate);
    QFETCH(QTime, nextTime);
    QFETCH(bool, disabled);
    QFETCH(QString, freq);
    QFETCH(int, lastResult);
    QFETCH(bool, listed);

    TaskRecord missed = procedure(QStringLiteral("Report"), freq);
    missed.NEXTDATE = nextDate;
    missed.NEXTTIME = nextTime;
    missed.DISABLED = disabled;
    missed.LASTRESULT = lastResult;
    TaskRecord old = procedure(QStringLiteral("Old"));
    old.NEXTDATE = QDate(2026, 3, 4);
    old.NEXTTIME = QTime(7, 15);
    // The due task runs and moves on: it is not missed.
    SchedulerFixture f({procedure(QStringLiteral("Due now")), missed, old});
    f.state->RetroScanEnabled = true;
    f.tick();

    QCOMPARE(f.programs.commandLines().size(), 1);
    frmNotify* notify = f.windows->find<frmNotify>();
    QVERIFY(notify && notify->isVisible());
    QVERIFY(f.state->NotifyPending);
    QVERIFY(!f.state->ScanInProgress);
    auto& n = notify->controls();
    QStringList names, dates, times;
    for (int i = 0; i < n.lbTasks->count(); ++i) {
        names << n.lbTasks->item(i)->text();
        dates << n.lstDate->item(i)->text();
        times << n.lstTime->item(i)->text();
    }
    if (listed) {
        QCOMPARE(names, (QStringList{QStringLiteral("Report"), QStringLiteral("Old")}));
        QCOMPARE(dates[0], textforms::shortDate(nextDate));
        QCOMPARE(times[0], textforms::longTime(nextTime));
    } else {
        QCOMPARE(names, QStringList{QStringLiteral("Old")});
    }
    QCOMPARE(dates.last(), QStringLiteral("3/4/26"));
    QCOMPARE(times.last(), QStringLiteral("7:15:00 AM"));
}

void TestScanLoop::missedTaskCheckHeldByFlags_data() {
    QTest::addColumn<QString>("flag");
    QTest::newRow("retro scan off") << "RetroScanEnabled";
    QTest::newRow("notify pending") << "NotifyPending";
    QTest::newRow("properties open") << "PropertiesOpen";
    QTest::newRow("reminder showing") << "ReminderShowing";
}

void TestScanLoop::missedTaskCheckHeldByFlags() {
    QFETCH(QString, flag);
    TaskRecord old = procedure(QStringLiteral("Old"));
    old.NEXTDATE = QDate(2026, 3, 4);
    SchedulerFixture f({old});
    ProgramState& s = *f.state;
    s.RetroScanEnabled = flag != QLatin1String("RetroScanEnabled");
    s.NotifyPending = flag == QLatin1String("NotifyPending");
    s.PropertiesOpen = flag == QLatin1String("PropertiesOpen");
    s.ReminderShowing = flag == QLatin1String("ReminderShowing");
    f.tick();
    QVERIFY(!f.windows->isVisible<frmNotify>());
    const frmNotify* notify = f.windows->find<frmNotify>();
    QVERIFY(!notify || notify->rowCount() == 0);
    QCOMPARE(s.NotifyPending, flag == QLatin1String("NotifyPending"));
}

void TestScanLoop::errorPath_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("file not found")
        << int(LaunchFailure::FileNotFound)
        << "Tickwell couldn't find the file that was to be launched for task: 'Backup'.  Please check to make sure "
           "this task has a valid path and filename"
        << "File Not Found";
    QTest::newRow("out of memory") << int(LaunchFailure::OutOfMemory)
                                   << "There is not enough memory available to launch the task: Backup.  Close any "
                                      "other applications you are working with."
                                   << "Low System Resources";
    QTest::newRow("other") << int(LaunchFailure::Other)
                           << "There was an error while performing the task: 'Backup'.  The task may have been "
                              "terminated prematurely by an external source."
                           << "Tickwell";
}

void TestScanLoop::errorPath() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, title);

    SchedulerFixture f({procedure(QStringLiteral("Backup"))});
    f.state->RetroScanEnabled = true;
    f.programs.startFailure = static_cast<LaunchFailure>(kind);
    // The message waits for the user once the tick is over: the scan timer runs meanwhile.
    bool timerRunsDuringMessage = false;
    f.dialogs.onMessage = [&](const MessageCall&) {
        timerRunsDuringMessage = f.main().Timer1().isRunning() &&
                                 f.main().Timer1().interval() == f.state->ScanIntervalMs && !f.state->ScanInProgress;
    };
    f.tick();

    QCOMPARE(f.dialogs.messages.size(), 1);
    // The case's text, then the cause the failure gave.
    QCOMPARE(f.dialogs.messages[0].text, text + QStringLiteral("\n\nstart failed"));
    QCOMPARE(f.dialogs.messages[0].title, title);
    QCOMPARE(f.dialogs.messages[0].flags, 0);
    QVERIFY(timerRunsDuringMessage);
    // The attempt stays recorded; no advance, no end line, no missed-task check.
    const TaskRecord after = storedTask(f.folder, QStringLiteral("Backup"));
    QCOMPARE(after.LASTTRY, kToday);
    QCOMPARE(after.NEXTDATE, kToday);
    QCOMPARE(after.LASTRESULT, -1);
    const QStringList log = logLines(f.folder);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[1].startsWith(QLatin1String("Task Failed: Backup at ")), qPrintable(log[1]));
    QVERIFY2(log[1].endsWith(QLatin1String(": start failed")), qPrintable(log[1]));
    QVERIFY(!f.windows->isVisible<frmNotify>());
    QCOMPARE(f.main().Timer1().interval(), f.state->ScanIntervalMs);
    QVERIFY(f.main().Timer1().isRunning());
    QVERIFY(!ui::isHourglass());
    QCOMPARE(f.main().windowTitle(), QStringLiteral("Tickwell"));
    QVERIFY(!f.state->ScanInProgress && !f.state->RecordBusy);
    QVERIFY(f.c().dblName->isEnabled());

    // While its minute lasts, the next tick tries again.
    f.programs.startFailure.reset();
    f.at(QTime(10, 30, 40));
    f.tick();
    QCOMPARE(f.programs.commandLines().size(), 1);
    QCOMPARE(logLines(f.folder).size(), 4);
}

// A log that cannot be written is told once; the task runs and moves on all the same.
void TestScanLoop::unwritableLogDoesNotStopTheTask() {
    SchedulerFixture f({procedure(QStringLiteral("Backup"))});
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("TickLog.log")));
    f.tick();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Tickwell"));
    QVERIFY(f.dialogs.messages[0].text.contains(QLatin1String("Is a directory")));
    QCOMPARE(f.programs.commandLines().size(), 1);
    QCOMPARE(storedTask(f.folder, QStringLiteral("Backup")).NEXTDATE, kToday.addDays(1));
}

void TestScanLoop::failedAdvanceCommitsNothing() {
    TaskRecord r = procedure(QStringLiteral("Backup"));
    r.INTERVAL = QStringLiteral("ten");
    SchedulerFixture f({r});
    f.tick();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.startsWith(QLatin1String("There was an error while performing the task: 'Backup'")));
    const TaskRecord after = storedTask(f.folder, QStringLiteral("Backup"));
    QCOMPARE(after.NEXTDATE, kToday);
    QCOMPARE(after.NEXTTIME, QTime(10, 30));
    const QStringList log = logLines(f.folder);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[1].startsWith(QLatin1String("Task Failed: Backup at ")), qPrintable(log[1]));
}

QTEST_MAIN(TestScanLoop)
#include "tst_scanloop.moc"
