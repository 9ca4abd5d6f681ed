// The real program on an X server of its own: a procedure due in the current minute is
// started by the scan, both log lines are written and the task moves on to its next date.

#include "taskfixture.h"
#include "xserver.h"

#include "platform/database.h"
#include "store/taskrecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QThread::msleep(50);
    }
    return true;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TICKWELL_HOME"), folder.path());
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TICKWELL_BINARY), QStringList());
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });

    QVERIFY2(waitUntil([&] { return contents(recorded) == "hello\ntwo words\n"; }, 30000), contents(recorded).constData());

    const QString log = folder.file("TickLog.log");
    QVERIFY(waitUntil([&] { return contents(log).count("\r\n") >= 2; }, 15000));
    const QList<QByteArray> lines = contents(log).split('\n');
    QVERIFY2(lines.size() == 3 && lines[2].isEmpty(), contents(log).constData());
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
