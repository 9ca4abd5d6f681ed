// The real program on an X server of its own, driven by the keyboard alone: New, Procedure,
// the wizard's pages by their access keys with today and now accepted, Finish; the scan then
// runs the new task within the minute and its command leaves its mark.

#include "filecontents.h"
#include "runningprogram.h"
#include "taskfixture.h"
#include "xserver.h"

#include "platform/database.h"
#include "store/taskrecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

// Runs xdotool and returns its output; a failure fails the test through the empty result.
QString xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(15000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString activeWindowName() { return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}); }

bool waitForActive(const QString& title) {
    return waitUntil([&] { return activeWindowName() == title; }, 15000);
}

// Presses a key combination in the active window and lets the program answer it.
void key(const QString& combination) {
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), combination});
    QThread::msleep(400);
}

void type(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    QThread::msleep(200);
}

} // namespace

class TestWizardProcedure : public QObject {
    Q_OBJECT
private slots:
    void newProcedureRunsWithinTheMinute();
};

void TestWizardProcedure::newProcedureRunsWithinTheMinute() {
    XServer::Options options;
    options.windowManager = true;
    XServer x(options);
    TaskFolder folder;
    folder.writeSettings({"Maintenance=0", "Interval=1", "RetroScan=0", "Confirm=0"});
    const QString mark = folder.file("mark");
    QVERIFY(QFileInfo(QStringLiteral("/usr/bin/touch")).isExecutable());

    QProcess program;
    QVERIFY2(startProgram(program, folder.path(), x.display()), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });
    QVERIFY2(waitForActive(QStringLiteral("Tickwell")), qPrintable(activeWindowName()));

    // The wizard takes "now" on page 4 and the scan must meet that minute: start early in one.
    if (QTime::currentTime().second() >= 30)
        QThread::sleep(static_cast<unsigned long>(61 - QTime::currentTime().second()));

    key(QStringLiteral("alt+n"));  // "&New..." pops up the New menu
    key(QStringLiteral("p"));      // "&Procedure..."
    QVERIFY2(waitForActive(QStringLiteral("Add Task Wizard")), qPrintable(activeWindowName()));
    QThread::msleep(300);
    type(QStringLiteral("Wizard made"));
    key(QStringLiteral("alt+n"));
    type(QStringLiteral("/usr/bin/touch ") + mark);
    key(QStringLiteral("alt+n"));  // How Often: Once
    key(QStringLiteral("alt+n"));  // When: today and now
    key(QStringLiteral("alt+n"));  // Macro: none
    key(QStringLiteral("alt+n"));  // Finished
    const QDateTime finished = QDateTime::currentDateTime();
    key(QStringLiteral("alt+f"));
    QVERIFY2(waitForActive(QStringLiteral("Tickwell")), qPrintable(activeWindowName()));

    QVERIFY2(waitUntil([&] { return QFileInfo::exists(mark); }, 70000), "the new task did not run");

    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    QCOMPARE(cursor->recordCount(), 1);
    const TaskRecord task = readTaskRecord(*cursor);
    QCOMPARE(task.TASKNAME, QStringLiteral("Wizard made"));
    QCOMPARE(task.CMDLINE, QStringLiteral("/usr/bin/touch ") + mark);
    QCOMPARE(task.FREQ, QStringLiteral("ON"));
    QCOMPARE(task.FIRSTDATE, finished.date());
    QCOMPARE(task.FIRSTTIME, QTime(finished.time().hour(), finished.time().minute()));
    QVERIFY(!task.ISMACRO);
    QVERIFY(waitUntil([&] { return fileContents(folder.file("TickLog.log")).contains("Begin Task: Wizard made at "); },
                      15000));
    QVERIFY(program.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(TestWizardProcedure)
#include "tst_wizard_procedure.moc"
