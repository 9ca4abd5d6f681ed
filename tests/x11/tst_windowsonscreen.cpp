// The program's windows on a real X server with a window manager: the main window's fixed
// size as the window manager sees it, and the start-up progress window painted at each step
// while the start-up blocks.

#include "appfixture.h"
#include "views/frmMain.h"
#include "views/frmPrepare.h"
#include "xserver.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <cstdio>

// Xlib's macros (None, ...) come after Qt's headers.
#include "x11testing.h"

using namespace tw;
using tw::test::AppFixture;
using tw::test::XProbe;

namespace {

// Processes events until `condition` holds, for up to `timeoutMs`.
bool settle(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// What the X server shows of `window`, beside what the window paints itself.
QImage onScreen(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage rendered(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Asks the window manager to maximise `w`, as a taskbar or a title-bar double click does.
void requestMaximise(const XProbe& probe, Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = probe.connection().atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(probe.connection().atom("_NET_WM_STATE_MAXIMIZED_VERT"));
    event.xclient.data.l[2] = static_cast<long>(probe.connection().atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(probe.display(), probe.connection().root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    probe.connection().sync();
}

} // namespace

class TestWindowsOnScreen : public QObject {
    Q_OBJECT
private slots:
    void mainWindowCanBeMinimisedButNotResizedOrMaximised() {
        AppFixture app;
        app.folder.addNamed({"Backup"});
        QVERIFY(app.start());
        frmMain& main = app.main();
        main.setEndProgram([] {});
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QSize fixed = main.fixedSize();
        XProbe probe;
        const auto window = static_cast<Window>(main.winId());

        QStringList actions;
        QVERIFY(settle([&] { return !(actions = probe.atomNames(window, "_NET_WM_ALLOWED_ACTIONS")).isEmpty(); }));
        QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions.join(' ')));
        QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions.join(' ')));
        for (const char* refused : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            QVERIFY2(!actions.contains(refused), qPrintable(actions.join(' ')));

        requestMaximise(probe, window);
        QTest::qWait(300);
        QVERIFY(!probe.netWmState(window).contains("_NET_WM_STATE_MAXIMIZED_VERT"));
        QCOMPARE(main.size(), fixed);

        main.showMinimized();
        QVERIFY(settle([&] { return probe.wmState(window) == 3; }));
        main.showNormal();
        QVERIFY(settle([&] { return probe.wmState(window) == 1; }));
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.size(), fixed);
    }

    // Between the steps nothing processes events, as when the start-up opens a large table:
    // each step must reach the screen by itself.
    void progressWindowIsPaintedAtEachStep() {
        AppFixture app;
        frmPrepare& prepare = app.windows->get<frmPrepare>();
        prepare.open();
        QVERIFY(prepare.windowHandle()->isExposed());
        QCOMPARE(onScreen(&prepare), rendered(&prepare));

        QImage previous = onScreen(&prepare);
        for (const int percent : {20, 40, 60, 80, 100}) {
            prepare.setProgress(percent);
            const QImage shown = onScreen(&prepare);
            QCOMPARE(prepare.findChild<QLabel*>("lblStatus")->text(), QStringLiteral("%1%").arg(percent));
            QVERIFY2(shown != previous, qPrintable(QStringLiteral("step %1 did not reach the screen").arg(percent)));
            QVERIFY2(shown == rendered(&prepare), qPrintable(QStringLiteral("step %1 is not what was painted").arg(percent)));
            previous = shown;
        }
    }
};

int main(int argc, char* argv[]) {
    std::unique_ptr<tw::test::XServer> x;
    try {
        tw::test::XServer::Options options;
        options.windowManager = true;
        x = std::make_unique<tw::test::XServer>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No X server for the test: %s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    TestWindowsOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsonscreen.moc"
