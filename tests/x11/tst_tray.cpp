// The tray icon in a real embedding tray (trayer) on an X server of its own, driven with real
// pointer clicks: the icon appears and names the next task, its menu shows and hides the main
// window and quits with the close question, minimising hides to the tray and a click brings
// the window back; without a tray host, or with MinimizeToTray=0, minimising minimises.

#include "appfixture.h"
#include "sessionbus.h"
#include "trayhost.h"
#include "xserver.h"

#include "app/tray.h"
#include "platform/database.h"
#include "store/taskrecord.h"
#include "scheduler/scanloop.h"
#include "views/frmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

// Sends what Qt has queued for the X server. Qt may leave a request that ends a server grab
// in its buffer; a connection of the test's own would wait behind that grab for ever.
void flushQt() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        XFlush(x11->display());
}

// A real click of `button` (1 left, 3 right) at `where` on the screen, through XTest.
void clickAt(const QPoint& where, unsigned button) {
    flushQt();
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    XTestFakeMotionEvent(display, 0, where.x(), where.y(), 0);
    XSync(display, False);
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
}

bool iconInPanel(TrayIcon& tray) {
    const QRect geometry = tray.icon().geometry();
    return geometry.isValid() && !geometry.isEmpty() && TrayHost::panelArea().contains(geometry);
}

QAction* command(QMenu& menu, const char* name) { return menu.findChild<QAction*>(QLatin1String(name)); }

// Opens the icon's menu with a right click and clicks its command `name`.
void chooseFromMenu(TrayIcon& tray, const char* name) {
    QMenu& menu = tray.menu();
    clickAt(tray.icon().geometry().center(), 3);
    QTRY_VERIFY(menu.isVisible());
    QAction* action = command(menu, name);
    QVERIFY(action);
    QTRY_VERIFY(!menu.actionGeometry(action).isEmpty());
    clickAt(menu.mapToGlobal(menu.actionGeometry(action).center()), 1);
    QTRY_VERIFY(!menu.isVisible());
}

// A program whose main window is started, with a task due the next morning.
struct TrayApp {
    explicit TrayApp(const QStringList& settings = {}) {
        if (!settings.isEmpty())
            app.folder.writeSettings(settings);
        TaskRecord task = procedure(QStringLiteral("Backup"));
        task.NEXTDATE = QDate(2026, 12, 22);
        task.NEXTTIME = QTime(9, 0);
        app.folder.add(task);
        ok = app.start();
        app.main().setEndProgram([this] { ended = true; });
    }
    // The tray icon over the started program.
    TrayIcon& showTray() {
        tray = std::make_unique<TrayIcon>(*app.state, *app.engine, app.main());
        return *tray;
    }
    AppFixture app;
    std::unique_ptr<TrayIcon> tray;
    bool ok = false;
    bool ended = false;
};

} // namespace

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void init() { qputenv("LC_ALL", "C"); }

    void iconAppearsAndNamesTheNextTask() {
        TrayHost host;
        TrayApp t;
        QVERIFY(t.ok);
        TrayIcon& tray = t.showTray();
        QVERIFY(TrayIcon::trayAvailable());
        QTRY_VERIFY2(iconInPanel(tray), qPrintable(QStringLiteral("icon at %1,%2 %3x%4")
                                                       .arg(tray.icon().geometry().x())
                                                       .arg(tray.icon().geometry().y())
                                                       .arg(tray.icon().geometry().width())
                                                       .arg(tray.icon().geometry().height())));
        QCOMPARE(tray.icon().toolTip(), QStringLiteral("Tickwell\nNext: Backup at 12/22/26, 9:00:00 AM"));
    }

    // The scan runs a task due now and moves it on; the tooltip follows at once.
    void toolTipFollowsTheScan() {
        TrayHost host;
        TrayApp t;
        QVERIFY(t.ok);
        TaskRecord now = procedure(QStringLiteral("Report"));
        now.NEXTDATE = QDate(2026, 12, 21);
        now.NEXTTIME = QTime(10, 30);
        t.app.folder.add(now);
        TrayIcon& tray = t.showTray();
        QCOMPARE(tray.icon().toolTip(), QStringLiteral("Tickwell\nNext: Report at 12/21/26, 10:30:00 AM"));
        emit t.app.main().Timer1().timeout();
        QCOMPARE(t.app.programs.events.size(), 1);
        QCOMPARE(tray.icon().toolTip(), QStringLiteral("Tickwell\nNext: Backup at 12/22/26, 9:00:00 AM"));
    }

    // A task list restored from a backup while Tickwell runs is what the tooltip reads next.
    void toolTipReadsAReplacedTaskList() {
        TrayApp t;
        QVERIFY(t.ok);
        TrayIcon& tray = t.showTray();
        QCOMPARE(tray.icon().toolTip(), QStringLiteral("Tickwell\nNext: Backup at 12/22/26, 9:00:00 AM"));
        const QString restored = t.app.folder.file("restored.mdb");
        createTaskDatabase(restored);
        {
            auto db = Database::open(restored);
            auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
            TaskRecord task = procedure(QStringLiteral("Restored"));
            task.NEXTDATE = QDate(2026, 12, 23);
            task.NEXTTIME = QTime(8, 15);
            addTaskRecord(*cursor, task);
        }
        QCOMPARE(std::rename(QFile::encodeName(restored).constData(),
                             QFile::encodeName(t.app.folder.databasePath()).constData()), 0);
        tray.refreshToolTip();
        QCOMPARE(tray.icon().toolTip(), QStringLiteral("Tickwell\nNext: Restored at 12/23/26, 8:15:00 AM"));
    }

    void menuHidesAndShowsTheMainWindow() {
        TrayHost host;
        TrayApp t;
        QVERIFY(t.ok);
        frmMain& main = t.app.main();
        TrayIcon& tray = t.showTray();
        QTRY_VERIFY(iconInPanel(tray));

        QMenu& menu = tray.menu();
        QCOMPARE(menu.actions().first(), command(menu, "mnuTrayShow"));
        QCOMPARE(menu.actions().last(), command(menu, "mnuTrayQuit"));
        QCOMPARE(command(menu, "mnuTrayQuit")->text(), QStringLiteral("Quit"));

        QCOMPARE(command(menu, "mnuTrayShow")->text(), QStringLiteral("Hide Tickwell"));
        chooseFromMenu(tray, "mnuTrayShow");
        QTRY_VERIFY(!main.isVisible());

        QCOMPARE(command(menu, "mnuTrayShow")->text(), QStringLiteral("Show Tickwell"));
        chooseFromMenu(tray, "mnuTrayShow");
        QTRY_VERIFY(main.isVisible());
        QVERIFY(!main.isMinimized());
        QCOMPARE(command(menu, "mnuTrayShow")->text(), QStringLiteral("Hide Tickwell"));
        QVERIFY(t.app.dialogs.messages.isEmpty());
    }

    // Quit asks the close question of Close: No keeps the program running and scanning, Yes
    // ends it.
    void quitAsksTheCloseQuestion() {
        TrayHost host;
        TrayApp t;
        QVERIFY(t.ok);
        frmMain& main = t.app.main();
        TrayIcon& tray = t.showTray();
        QTRY_VERIFY(iconInPanel(tray));

        t.app.dialogs.answers = {AnswerNo};
        chooseFromMenu(tray, "mnuTrayQuit");
        QTRY_COMPARE(t.app.dialogs.messages.size(), 1);
        const MessageCall asked = t.app.dialogs.messages.first();
        QCOMPARE(asked.text, QStringLiteral("If you close Tickwell your tasks will not be performed. Are you sure you want to quit?"));
        QCOMPARE(asked.title, QStringLiteral("Close Tickwell ?"));
        QCOMPARE(asked.flags, MbYesNo + MbIconQuestion + MbDefaultButton2);
        QVERIFY(!t.ended);
        QVERIFY(main.Timer1().isRunning());

        t.app.dialogs.answers = {AnswerYes};
        chooseFromMenu(tray, "mnuTrayQuit");
        QTRY_VERIFY(t.ended);
        QCOMPARE(t.app.dialogs.messages.size(), 2);
    }

    void minimising_data() {
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("toTray");
        QTest::newRow("tray") << true << QStringList() << true;
        QTest::newRow("tray, MinimizeToTray=1") << true << QStringList{"MinimizeToTray= 1 "} << true;
        QTest::newRow("tray, MinimizeToTray=0") << true << QStringList{"MinimizeToTray=0"} << false;
        QTest::newRow("no tray") << false << QStringList() << false;
    }
    void minimising() {
        QFETCH(bool, trayHost);
        QFETCH(QStringList, settings);
        QFETCH(bool, toTray);
        std::unique_ptr<TrayHost> host;
        if (trayHost)
            host = std::make_unique<TrayHost>();
        flushQt();
        QVERIFY(!trayOwned() || trayHost);
        TrayApp t(settings);
        QVERIFY(t.ok);
        frmMain& main = t.app.main();
        TrayIcon& tray = t.showTray();
        QCOMPARE(TrayIcon::trayAvailable(), trayHost);
        if (trayHost)
            QTRY_VERIFY(iconInPanel(tray));
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        main.showMinimized();
        QTRY_VERIFY(main.isMinimized());
        if (!toTray) {
            // It stays a minimised window of the desktop, for the window manager to restore.
            QTest::qWait(300);
            QVERIFY(main.isVisible());
            QVERIFY(main.isMinimized());
            return;
        }
        QTRY_VERIFY(!main.isVisible());

        // A click on the icon brings it back, in front and no longer minimised.
        clickAt(tray.icon().geometry().center(), 1);
        QTRY_VERIFY(main.isVisible());
        QTRY_VERIFY(!main.isMinimized());
        // On the screen again, not only shown to Qt.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
};

int main(int argc, char* argv[]) {
    std::unique_ptr<XServer> x;
    std::unique_ptr<SessionBus> bus;
    try {
        XServer::Options options;
        options.windowManager = true;
        x = std::make_unique<XServer>(options);
        // A bus of its own, on which no StatusNotifier host runs: the embedding tray is the tray.
        bus = std::make_unique<SessionBus>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No X server or session bus for the test: %s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    TestTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray.moc"
