// The real program on an X server of its own with openbox, an embedding tray (trayer) and a
// private session bus with a recording notification service: its icon goes into the tray,
// minimising withdraws the main window into it, and a task that fails while the window is
// there is notified with the task's name and the cause. Closing the last window on screen (the
// missed-task window) while the main window is in the tray does not end the program.

#include "recordingnotifications.h"
#include "runningprogram.h"
#include "sessionbus.h"
#include "taskfixture.h"
#include "trayhost.h"
#include "xserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

// The main window: the big one of Tickwell's windows named "Tickwell" (the tray icon's is
// small).
QString mainWindow() {
    for (const QString& id : windowsTitled(QStringLiteral("Tickwell"), true)) {
        const QString geometry = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
        const qsizetype at = geometry.indexOf(QStringLiteral("Geometry: "));
        if (at < 0)
            continue;
        const QStringList size = geometry.mid(at + 10).split(QLatin1Char('x'));
        if (size.size() == 2 && size[0].toInt() > 100 && size[1].trimmed().toInt() > 100)
            return id;
    }
    return {};
}

// The ICCCM state of a client window: "Normal", "Iconic", or "Withdrawn" when the window
// manager no longer manages it (hidden by the program itself).
QString clientState(const QString& id) {
    const QString state = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")});
    for (const char* name : {"Normal", "Iconic"})
        if (state.contains(QStringLiteral("window state: ") + QLatin1String(name)))
            return QLatin1String(name);
    return QStringLiteral("Withdrawn");
}

// A task of a program that does not exist, due at the start of a minute far enough ahead for
// the test to put the window into the tray first.
TaskRecord failingTaskAhead() {
    QDateTime due = QDateTime::currentDateTime().addSecs(60);
    if (due.time().second() > 40)
        due = due.addSecs(60);
    TaskRecord task = procedure(QStringLiteral("Sync photos"));
    task.CMDLINE = QStringLiteral("/nonexistent/tickwell-e2e/sync-photos");
    task.NEXTDATE = due.date();
    task.NEXTTIME = QTime(due.time().hour(), due.time().minute());
    return task;
}

} // namespace

class TestTraySession : public QObject {
    Q_OBJECT
private slots:
    void failureInTheTrayIsNotified() {
        XServer::Options options;
        options.windowManager = true;
        XServer x(options);
        TrayHost tray;
        RecordingNotifications service({QStringLiteral("body")});
        TaskFolder folder;
        folder.writeSettings({"Maintenance=0", "Interval=1", "RetroScan=1", "Confirm=0"});
        folder.add(failingTaskAhead());
        TaskRecord missed = procedure(QStringLiteral("Water plants"));
        missed.NEXTDATE = QDate::currentDate().addDays(-1);
        missed.NEXTTIME = QTime(9, 0);
        folder.add(missed);

        QProcess program;
        QVERIFY2(startProgram(program, folder.path(), x.display()), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });

        QString main;
        QVERIFY(waitUntil([&] { return !(main = mainWindow()).isEmpty() && clientState(main) == "Normal"; }, 20000));
        // The icon sits in the tray's panel: the tray holds one more Tickwell window.
        QVERIFY(waitUntil([] { return windowsTitled(QStringLiteral("Tickwell"), true).size() >= 2; }, 10000));

        const QString missedWindow = QStringLiteral("Incomplete Scheduled Tasks");
        QVERIFY(waitUntil([&] { return !windowsTitled(missedWindow).isEmpty(); }, 20000));

        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), main});
        QVERIFY2(waitUntil([&] { return clientState(main) == "Withdrawn"; }, 10000), qPrintable(clientState(main)));

        // Close on the missed-task window, now the only window on screen: Tickwell stays, its
        // main window in the tray.
        const QString list = windowsTitled(missedWindow).first();
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), list});
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+c")});
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(missedWindow).isEmpty(), 10000);
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(clientState(main), QStringLiteral("Withdrawn"));

        // The failure's message box comes up, and the notification with it.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(QStringLiteral("File Not Found")).isEmpty(), 150000);
        QTRY_COMPARE_WITH_TIMEOUT(service.received.size(), 1, 10000);
        const ReceivedNotification& n = service.received.first();
        QCOMPARE(n.appName, QStringLiteral("Tickwell"));
        QCOMPARE(n.summary, QStringLiteral("File Not Found"));
        QCOMPARE(n.body, QStringLiteral("Tickwell couldn't find the file that was to be launched for task: 'Sync photos'.  "
                                        "Please check to make sure this task has a valid path and filename\n\n"
                                        "'/nonexistent/tickwell-e2e/sync-photos' was not found"));
        QTest::qWait(500);
        QCOMPARE(service.received.size(), 1);  // one for the one failure shown
    }
};

int main(int argc, char* argv[]) { return execOnSessionBus<QCoreApplication, TestTraySession>(argc, argv); }

#include "tst_tray_session.moc"
