// The real program on an X server of its own: a procedure due in the current minute is
// started by the scan, both log lines are written and the task moves on to its next date.

#include "filecontents.h"
#include "runningprogram.h"
#include "taskfixture.h"
#include "xserver.h"

#include "platform/database.h"
#include "store/taskrecord.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace tw;
using namespace tw::test;

class TestScheduledRun : public QObject {
    Q_OBJECT
private slots:
    void scanRunsADueProcedure();
};

void TestScheduledRun::scanRunsADueProcedure() {
    XServer x;
    TaskFolder folder;
    folder.writeSettings({"Maintenance=0", "Interval=1", "RetroScan=0", "Confirm=0"});

    // Far enough from the end of a minute that the scan meets the task within it.
    if (QTime::currentTime().second() >= 45)
        QThread::sleep(static_cast<unsigned long>(61 - QTime::currentTime().second()));
    const QDateTime now = QDateTime::currentDateTime();
    const QString recorded = folder.file("args.txt");
    TaskRecord task = procedure(QStringLiteral("E2E run"), QStringLiteral("DA"), 1);
    task.CMDLINE = QStringLiteral("'%1/argrecorder' '%2' hello 'two words'").arg(QStringLiteral(TICKWELL_TOOLS_DIR), recorded);
    task.NEXTDATE = now.date();
    task.NEXTTIME = QTime(now.time().hour(), now.time().minute());
    folder.add(task);

    QProcess program;
    QVERIFY2(startProgram(program, folder.path(), x.display()), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });

    QVERIFY2(waitUntil([&] { return fileContents(recorded) == "hello\ntwo words\n"; }, 30000), fileContents(recorded).constData());

    const QString log = folder.file("TickLog.log");
    QVERIFY(waitUntil([&] { return fileContents(log).count("\r\n") >= 2; }, 15000));
    const QList<QByteArray> lines = fileContents(log).split('\n');
    QVERIFY2(lines.size() == 3 && lines[2].isEmpty(), fileContents(log).constData());
    QVERIFY2(lines[0].startsWith("Begin Task: E2E run at ") && lines[0].endsWith("\r"), lines[0].constData());
    QVERIFY2(lines[1].startsWith("End Task:   E2E run at ") && lines[1].endsWith("\r"), lines[1].constData());

    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    const TaskRecord after = readTaskRecord(*cursor);
    QCOMPARE(after.NEXTDATE, now.date().addDays(1));
    QCOMPARE(after.NEXTTIME, task.NEXTTIME);
    QCOMPARE(after.LASTRESULT, 1);
    QCOMPARE(after.LASTTRY, now.date());
    QVERIFY(program.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(TestScheduledRun)
#include "tst_scheduled_run.moc"
