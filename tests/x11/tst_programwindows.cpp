// Window states and activation of started programs under Xvfb, with the openbox window
// manager and without one: the state is applied when the window appears, the program gets
// the focus, a launcher's child counts as the task, activation by task id raises the right
// window, and a program without a window is an error of activation only. Windows without
// _NET_WM_PID (a Tk window, a recorder that sets none) are found through the process the X
// server knows for their client, where the server knows one.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/x11/x11programs.h"
#include "x11testing.h"
#include "xserver.h"

#include <csignal>
#include <vector>

using tw::test::XProbe;
using tw::test::XServer;

class TestProgramWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void windowStates_data();
    void windowStates();
    void launcherChildCounts_data();
    void launcherChildCounts();
    void tkWindowIsFound();
    void keysRightAfterTheWindowAppears_data();
    void keysRightAfterTheWindowAppears();
    void clientPidUnknown_data();
    void clientPidUnknown();
    void activateByTaskId();
    void activateRestoresMinimised();
    void programWithoutWindow();
    void windowGone();
    void lateWindowGetsItsState();
    void windowTimeoutEndsTheWait();

private:
    struct Started {
        tw::TaskId task;
        QString file;
    };
    // Starts a key recorder through `programs` (by default ours), its command put into `wrap`
    // (as %1) when given, its window with or without _NET_WM_PID; cleanup() ends it.
    Started startRecorder(const QString& name, int state, tw::Programs* programs = nullptr,
                          const QString& wrap = QString(), bool netWmPid = true)
    {
        const QString file = dir_.filePath(name);
        QString command = tw::test::toolPath(QStringLiteral("keyrecorder")) + QLatin1Char(' ')
            + tw::test::quotedArg(file) + QStringLiteral(" --title ") + name;
        if (!netWmPid)
            command += QStringLiteral(" --no-pid");
        if (!wrap.isEmpty())
            command = wrap.arg(command);
        const tw::TaskId task = (programs ? programs : programs_.get())->start(command, state);
        started_.push_back(task);
        return {task, file};
    }
    Window windowOf(tw::TaskId task) const { return probe_->windowOf(task); }
    bool maximised(Window w) const
    {
        const QStringList state = probe_->netWmState(w);
        return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
            && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    bool focused(tw::TaskId task) const
    {
        const Window w = windowOf(task);
        return w != None && probe_->focus() == w;
    }

    std::unique_ptr<XServer> x_;
    std::unique_ptr<XProbe> probe_;
    std::unique_ptr<tw::Programs> programs_;
    QTemporaryDir dir_;
    std::vector<tw::TaskId> started_;
};

void TestProgramWindows::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString error = tw::test::startXServer(x_, probe_, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    programs_ = tw::makeX11Programs();
}

void TestProgramWindows::cleanupTestCase()
{
    programs_.reset();
    probe_.reset();
    x_.reset();
}

void TestProgramWindows::cleanup()
{
    // Ends every started program and what it started (a launcher's recorder).
    for (const tw::TaskId task : started_) {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : pids) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (number && tw::x11::isSameOrDescendant(pid, static_cast<pid_t>(task)))
                ::kill(pid, SIGTERM);
        }
    }
    for (const tw::TaskId task : started_)
        tw::test::waitUntil([&] { return windowOf(task) == None; }, 2000);
    started_.clear();
    if (!x_->hasWindowManager())
        x_->startWindowManager();
}

void TestProgramWindows::windowStates_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("netWmPid");
    for (const bool pid : {true, false}) {
        const QString suffix = pid ? QString() : QStringLiteral(", no _NET_WM_PID");
        // The row's name lives until newRow() has copied it.
        const auto row = [&](const char* name) { return (QLatin1String(name) + suffix).toUtf8(); };
        QTest::newRow(row("normal").constData()) << true << int(tw::WindowNormal) << pid;
        QTest::newRow(row("minimised").constData()) << true << int(tw::WindowMinimised) << pid;
        QTest::newRow(row("maximised").constData()) << true << int(tw::WindowMaximised) << pid;
        QTest::newRow(row("normal without window manager").constData()) << false << int(tw::WindowNormal) << pid;
        QTest::newRow(row("maximised without window manager").constData())
            << false << int(tw::WindowMaximised) << pid;
    }
}

void TestProgramWindows::windowStates()
{
    QFETCH(bool, windowManager);
    QFETCH(int, state);
    QFETCH(bool, netWmPid);
    if (!windowManager)
        x_->stopWindowManager();
    // Another program has the focus first, so the focus must move to the started one.
    const Started other = startRecorder(QStringLiteral("other"), tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return focused(other.task); }));

    const Started s = startRecorder(QStringLiteral("recorder"), state, nullptr, QString(), netWmPid);
    QVERIFY(tw::test::waitUntil([&] { return windowOf(s.task) != None; }));
    const Window w = windowOf(s.task);
    QCOMPARE(probe_->netWmPid(w) != 0, netWmPid);

    if (state == tw::WindowMinimised) {
        QVERIFY(tw::test::waitUntil([&] { return probe_->wmState(w) == IconicState; }));
        QVERIFY(probe_->netWmState(w).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
        QVERIFY(!focused(s.task));
        return;
    }
    QVERIFY(tw::test::waitUntil([&] { return focused(s.task); }));
    if (windowManager) {
        QCOMPARE(probe_->wmState(w), long(NormalState));
        // The manager announces the active window when it sees the focus arrive.
        QVERIFY(tw::test::waitUntil([&] { return probe_->activeWindow() == w; }));
    }
    if (state == tw::WindowMaximised) {
        if (windowManager) {
            QVERIFY(tw::test::waitUntil([&] { return maximised(w); }));
        } else {
            // Without a manager the window itself is made as large as the screen.
            XWindowAttributes a{};
            QVERIFY(tw::test::waitUntil([&] {
                XGetWindowAttributes(probe_->display(), w, &a);
                return a.width == 1280 && a.height == 1024;
            }));
        }
    } else if (windowManager) {
        QThread::msleep(100);
        QVERIFY(!maximised(w));
    }
}

void TestProgramWindows::launcherChildCounts_data()
{
    QTest::addColumn<bool>("netWmPid");
    QTest::newRow("_NET_WM_PID") << true;
    QTest::newRow("no _NET_WM_PID") << false;
}

void TestProgramWindows::launcherChildCounts()
{
    QFETCH(bool, netWmPid);
    // A launcher script that starts the real program as its child, and stays.
    const Started s = startRecorder(QStringLiteral("launched"), tw::WindowMaximised, nullptr,
                                    QStringLiteral("sh -c %1").arg(tw::test::quotedArg(
                                        QStringLiteral("%1; true"))),
                                    netWmPid);
    QVERIFY(tw::test::waitUntil([&] { return programs_->hasWindow(s.task); }));
    const Window w = windowOf(s.task);
    QVERIFY(tw::test::waitUntil([&] { return maximised(w) && focused(s.task); }));
    programs_->activate(s.task, 0);
    programs_->sendKeys(QStringLiteral("ok"));
    QCOMPARE(tw::test::waitForBytes(s.file, 2), QByteArray("ok"));
}

void TestProgramWindows::tkWindowIsFound()
{
    // Tk names no process on its windows; the state and the focus still reach it.
    const Started other = startRecorder(QStringLiteral("before-tk"), tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return focused(other.task); }));
    const tw::TaskId tk = programs_->start(
        QStringLiteral("/usr/bin/python3 %1 --title tk")
            .arg(tw::test::quotedArg(tw::test::toolPath(QStringLiteral("tkentry.py")))),
        tw::WindowMaximised);
    started_.push_back(tk);
    QVERIFY(tw::test::waitUntil([&] { return programs_->hasWindow(tk); }, 10000));
    const Window w = windowOf(tk);
    QCOMPARE(probe_->netWmPid(w), 0L);
    QVERIFY(tw::test::waitUntil([&] { return maximised(w); }));
    QVERIFY(tw::test::waitUntil([&] { return probe_->activeWindow() == w; }));

    programs_->activate(other.task, 0);
    QVERIFY(focused(other.task));
    programs_->activate(tk, 0);
    QVERIFY(tw::test::waitUntil([&] { return probe_->activeWindow() == w; }));
}

void TestProgramWindows::keysRightAfterTheWindowAppears_data()
{
    // %1: the file that receives what the program printed on Enter.
    const QString shell = QStringLiteral("sh -c \"exec env LC_ALL=C.UTF-8 ");
    QTest::addColumn<QString>("command");
    QTest::newRow("Tk") << shell + QStringLiteral("/usr/bin/python3 '")
            + tw::test::toolPath(QStringLiteral("tkentry.py")) + QStringLiteral("' > '%1'\"");
    QTest::newRow("Qt") << shell + QStringLiteral("'") + tw::test::toolPath(QStringLiteral("qtlineedit"))
            + QStringLiteral("' > '%1'\"");
    QTest::newRow("GTK") << shell + QStringLiteral("zenity --entry > '%1'\"");
}

void TestProgramWindows::keysRightAfterTheWindowAppears()
{
    // As a macro does: start, wait for the window, activate it, type at once. A program that
    // has only just been given the focus must not lose the first keys (Tk drops them until
    // it has dealt with the focus change).
    QFETCH(QString, command);
    for (int round = 0; round < 3; ++round) {
        const QString file = dir_.filePath(QStringLiteral("entry-%1").arg(round));
        const tw::TaskId task = programs_->start(command.arg(file), tw::WindowNormal);
        started_.push_back(task);
        try {
            programs_->activate(task);
            programs_->sendKeys(QStringLiteral("ready~"));
        } catch (const tw::LaunchError& e) {
            QFAIL(e.what());
        }
        QCOMPARE(tw::test::waitForBytes(file, 6, 10000), QByteArray("ready\n"));
    }
}

void TestProgramWindows::clientPidUnknown_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<bool>("overTcp");
    QTest::newRow("server without X-Resource")
        << QStringList{QStringLiteral("-extension"), QStringLiteral("X-Resource")} << false;
    QTest::newRow("client over TCP")
        << QStringList{QStringLiteral("-listen"), QStringLiteral("tcp")} << true;
}

void TestProgramWindows::clientPidUnknown()
{
    // Where the server cannot name a window's process, a window without _NET_WM_PID is not
    // the task's, and one with it is found as before.
    QFETCH(QStringList, serverArguments);
    QFETCH(bool, overTcp);
    XServer::Options options;
    options.serverArguments = serverArguments;
    std::unique_ptr<XServer> other;
    std::unique_ptr<XProbe> probe;
    try {
        other = std::make_unique<XServer>(options);
        probe = std::make_unique<XProbe>();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    const std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    const QString wrap = overTcp
        ? QStringLiteral("env DISPLAY=127.0.0.1%1 %2").arg(other->display(), QStringLiteral("%1"))
        : QString();

    const Started anonymous = startRecorder(QStringLiteral("anonymous"), tw::WindowNormal,
                                            programs.get(), wrap, false);
    QVERIFY(tw::test::waitUntil([&] {
        return probe->topLevelNamed(QStringLiteral("anonymous")) != None;
    }));
    QCOMPARE(probe->netWmPid(probe->topLevelNamed(QStringLiteral("anonymous"))), 0L);
    QVERIFY(!probe->connection().knowsClientPids() || overTcp);
    QVERIFY(!programs->hasWindow(anonymous.task));
    try {
        programs->activate(anonymous.task, 300);
        QFAIL("no LaunchError");
    } catch (const tw::LaunchError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("has no window")), e.what());
    }

    const Started named = startRecorder(QStringLiteral("named"), tw::WindowNormal,
                                        programs.get(), wrap, true);
    QVERIFY(tw::test::waitUntil([&] { return programs->hasWindow(named.task); }));
    programs->activate(named.task, 0);
    programs->sendKeys(QStringLiteral("ok"));
    QCOMPARE(tw::test::waitForBytes(named.file, 2), QByteArray("ok"));
}

void TestProgramWindows::activateByTaskId()
{
    const Started a = startRecorder(QStringLiteral("a"), tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return focused(a.task); }));
    const Started b = startRecorder(QStringLiteral("b"), tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return focused(b.task); }));

    programs_->activate(a.task, 0);
    QVERIFY(focused(a.task)); // activate returns once the focus is there
    QVERIFY(tw::test::waitUntil([&] { return probe_->activeWindow() == windowOf(a.task); }));
    programs_->sendKeys(QStringLiteral("to a"));

    programs_->activate(b.task);
    QVERIFY(focused(b.task));
    programs_->sendKeys(QStringLiteral("to b"));

    QCOMPARE(tw::test::waitForBytes(a.file, 4), QByteArray("to a"));
    QCOMPARE(tw::test::waitForBytes(b.file, 4), QByteArray("to b"));
}

void TestProgramWindows::activateRestoresMinimised()
{
    const Started s = startRecorder(QStringLiteral("minimised"), tw::WindowMinimised);
    QVERIFY(tw::test::waitUntil([&] {
        const Window w = windowOf(s.task);
        return w != None && probe_->wmState(w) == IconicState;
    }));
    programs_->activate(s.task, 0);
    QVERIFY(focused(s.task));
    QCOMPARE(probe_->wmState(windowOf(s.task)), long(NormalState));
}

void TestProgramWindows::programWithoutWindow()
{
    const tw::TaskId task = programs_->start(QStringLiteral("sleep 30"), tw::WindowMaximised);
    started_.push_back(task);
    QVERIFY(task > 0); // not an error for the start
    QVERIFY(!programs_->hasWindow(task));
    try {
        programs_->activate(task, 300);
        QFAIL("no LaunchError");
    } catch (const tw::LaunchError& e) {
        QCOMPARE(e.kind(), tw::LaunchFailure::Other);
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("has no window")), e.what());
    }
}

void TestProgramWindows::windowGone()
{
    const Started s = startRecorder(QStringLiteral("gone"), tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return programs_->hasWindow(s.task); }));
    programs_->activate(s.task, 0);
    ::kill(static_cast<pid_t>(s.task), SIGTERM);
    QVERIFY(tw::test::waitUntil([&] { return !programs_->hasWindow(s.task); }));
    QVERIFY_THROWS_EXCEPTION(tw::LaunchError, programs_->activate(s.task, 0));
}

void TestProgramWindows::lateWindowGetsItsState()
{
    // The window appears a second after the start; the state is applied then.
    const Started s = startRecorder(QStringLiteral("late"), tw::WindowMaximised, nullptr,
                                    QStringLiteral("sh -c %1").arg(tw::test::quotedArg(
                                        QStringLiteral("sleep 1; exec %1"))));
    QVERIFY(!programs_->hasWindow(s.task));
    programs_->activate(s.task); // waits for the window
    QVERIFY(focused(s.task));
    QVERIFY(tw::test::waitUntil([&] { return maximised(windowOf(s.task)); }));
}

void TestProgramWindows::windowTimeoutEndsTheWait()
{
    qputenv("TICKWELL_WINDOW_TIMEOUT_MS", "300");
    const std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    qunsetenv("TICKWELL_WINDOW_TIMEOUT_MS");
    QCOMPARE(programs->windowTimeoutMs(), 300);

    const Started s = startRecorder(QStringLiteral("too-late"), tw::WindowMaximised,
                                    programs.get(),
                                    QStringLiteral("sh -c %1").arg(tw::test::quotedArg(
                                        QStringLiteral("sleep 1.5; exec %1"))));
    QVERIFY_THROWS_EXCEPTION(tw::LaunchError, programs->activate(s.task));
    QVERIFY(tw::test::waitUntil([&] { return windowOf(s.task) != None; }));
    // The watcher gave up before the window came: it keeps the size it was given.
    QThread::msleep(500);
    QVERIFY(!maximised(windowOf(s.task)));
}

QTEST_GUILESS_MAIN(TestProgramWindows)
#include "tst_programwindows.moc"
