// The scheduler engine with no window at all: a QCoreApplication and a recording observer.

#include "enginefixture.h"

#include <QCoreApplication>
#include <QtTest>

using namespace tw;
using namespace tw::test;

namespace {

TaskRecord macroProcedure(const QString& name) {
    TaskRecord r = procedure(name);
    r.CMDLINE = QStringLiteral("/usr/bin/editor notes.txt");
    r.ISMACRO = true;
    r.MACRO[0] = QStringLiteral("hello{ENTER}");
    for (int k = 0; k < 4; ++k)
        r.PAUSE[k] = QStringLiteral("0");
    return r;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("LC_ALL", "C");
        // No window system: the engine runs under a plain core application.
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    }

    void dueProcedureWithAMacro() {
        EngineFixture f({macroProcedure(QStringLiteral("Notes"))});
        f.engine.tick();

        QCOMPARE(f.programs.commandLines(), QStringList{QStringLiteral("/usr/bin/editor notes.txt")});
        QCOMPARE(f.programs.keysSent(), QStringList{QStringLiteral("hello{ENTER}")});
        QCOMPARE(f.observer.calls.first(), QStringLiteral("scan 10:30:05"));
        QVERIFY(f.observer.saw(QStringLiteral("busy")));
        QVERIFY(f.observer.saw(QStringLiteral("commands off")));
        QVERIFY(f.observer.captions.contains(QStringLiteral("Tickwell - Running 'Notes'")));
        QVERIFY(f.observer.captions.contains(QStringLiteral("Tickwell - Executing Macro1")));
        QCOMPARE(f.observer.captions.last(), QStringLiteral("Tickwell"));
        QVERIFY(f.observer.saw(QStringLiteral("advanced Notes 2026-12-22 10:30")));
        QVERIFY(f.observer.errors.isEmpty());

        const TaskRecord after = f.stored(QStringLiteral("Notes"));
        QCOMPARE(after.LASTRESULT, 1);
        QCOMPARE(after.LASTTRY, kEngineToday);
        QCOMPARE(after.NEXTDATE, kEngineToday.addDays(1));
        QCOMPARE(f.log(), (QStringList{QStringLiteral("Begin Task: Notes at 12/21/26, 10:30:05 AM"),
                                       QStringLiteral("End Task:   Notes at 12/21/26, 10:30:05 AM")}));
        QCOMPARE(f.engine.Timer1().interval(), f.state.ScanIntervalMs);
        QVERIFY(!f.state.ScanInProgress && !f.state.RecordBusy);
    }

    void dueReminder() {
        TaskRecord r = reminder(QStringLiteral("Dentist"), QStringLiteral("WE"), kEngineToday, QTime(10, 30));
        r.DETAIL = QStringLiteral("Bring the card");
        EngineFixture f({r});
        f.engine.tick();

        QCOMPARE(f.observer.reminders.size(), 1);
        QCOMPARE(f.observer.reminders[0].subject, QStringLiteral("Dentist"));
        QCOMPARE(f.observer.reminders[0].detail, QStringLiteral("Bring the card"));
        QVERIFY(f.programs.events.isEmpty());
        QCOMPARE(f.stored(QStringLiteral("Dentist")).NEXTDATE, kEngineToday.addDays(7));
        QCOMPARE(f.log().size(), 2);
    }

    void manualLaunchAdvancesWhenAsked() {
        TaskRecord r = procedure(QStringLiteral("Report"));
        r.NEXTDATE = kEngineToday.addDays(3);
        EngineFixture f({procedure(QStringLiteral("Other")), r});
        f.state.AdvanceDateEnabled = true;
        f.engine.launchNow([] { return QStringLiteral("Report"); });

        QCOMPARE(f.programs.commandLines().size(), 1);
        QCOMPARE(f.stored(QStringLiteral("Report")).NEXTDATE, kEngineToday.addDays(4));
        QCOMPARE(f.stored(QStringLiteral("Report")).LASTRESULT, -1);
        QCOMPARE(f.stored(QStringLiteral("Other")).NEXTDATE, kEngineToday);
        QCOMPARE(f.log(), (QStringList{QStringLiteral("[MANUAL LAUNCH] Begin Task: Report at 12/21/26, 10:30:05 AM"),
                                       QStringLiteral("[MANUAL LAUNCH] End Task:   Report at 12/21/26, 10:30:05 AM")}));
        QVERIFY(f.engine.Timer1().isEnabled());
        QVERIFY(!f.state.ScanInProgress && !f.state.RecordBusy);
    }

    void failingStartAsksForTheError() {
        EngineFixture f({procedure(QStringLiteral("Backup"))});
        f.programs.startFailure = LaunchFailure::FileNotFound;
        f.state.RetroScanEnabled = true;
        f.engine.tick();

        QCOMPARE(f.observer.errors,
                 QStringList{QStringLiteral("Tickwell couldn't find the file that was to be launched for task: 'Backup'.  "
                                            "Please check to make sure this task has a valid path and filename"
                                            "\n\nstart failed")});
        QVERIFY(f.observer.saw(QStringLiteral("error File Not Found")));
        const TaskRecord after = f.stored(QStringLiteral("Backup"));
        QCOMPARE(after.LASTRESULT, -1);
        QCOMPARE(after.LASTTRY, kEngineToday);
        QCOMPARE(after.NEXTDATE, kEngineToday);
        QCOMPARE(f.log().size(), 2);
        QVERIFY2(f.log()[1].startsWith(QLatin1String("Task Failed: Backup at ")), qPrintable(f.log()[1]));
        QVERIFY(!f.observer.saw(QStringLiteral("missed 0")) && !f.observer.saw(QStringLiteral("missed 1")));
        QCOMPARE(f.engine.Timer1().interval(), f.state.ScanIntervalMs);
        QVERIFY(f.engine.Timer1().isEnabled());
    }

    void missedTaskCheckFillsItsRows() {
        TaskRecord yesterday = procedure(QStringLiteral("Yesterday"));
        yesterday.NEXTDATE = kEngineToday.addDays(-1);
        TaskRecord earlier = procedure(QStringLiteral("Earlier"));
        earlier.NEXTTIME = QTime(9, 15);
        TaskRecord disabled = procedure(QStringLiteral("Disabled"));
        disabled.NEXTTIME = QTime(9, 0);
        disabled.DISABLED = true;
        TaskRecord later = procedure(QStringLiteral("Later"));
        later.NEXTTIME = QTime(11, 0);
        EngineFixture f({yesterday, earlier, disabled, later});
        f.state.RetroScanEnabled = true;
        f.engine.tick();

        QCOMPARE(f.observer.missed.size(), 2);
        QCOMPARE(f.observer.missed[0].name, QStringLiteral("Yesterday"));
        QCOMPARE(f.observer.missed[0].date, QStringLiteral("12/20/26"));
        QCOMPARE(f.observer.missed[0].time, QStringLiteral("10:30:00 AM"));
        QCOMPARE(f.observer.missed[1].name, QStringLiteral("Earlier"));
        QCOMPARE(f.observer.missed[1].time, QStringLiteral("9:15:00 AM"));
        QVERIFY(f.observer.missed[0].id != f.observer.missed[1].id);
        QVERIFY(f.state.NotifyPending);
        QVERIFY(f.programs.events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
