// The main window's controls and menus: names, captions, order and their state after start-up.

#include "appfixture.h"
#include "views/frmMain.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;

namespace {

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") + a->objectName() : a->objectName() + QLatin1Char('=') + a->text());
    return texts;
}

} // namespace

class MainWindowControlsTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsAfterStartup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << "cmdAdd" << "&New..." << true;
        QTest::newRow("delete") << "cmdDelete" << "&Delete" << false;
        QTest::newRow("launch") << "cmdLaunch" << "&Launch Now" << false;
        QTest::newRow("properties") << "cmdProperties" << "&Properties" << false;
        QTest::newRow("calendar") << "cmdCalendar" << "Cale&ndar" << true;
        QTest::newRow("close") << "cmdClose" << "&Close" << true;
    }
    void buttonsAfterStartup() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        AppFixture app;
        app.folder.addNamed({"a"});
        QVERIFY(app.start());
        auto* button = app.main().findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void windowAndOtherControls() {
        AppFixture app;
        app.folder.addNamed({"a"});
        QVERIFY(app.start());
        frmMain& main = app.main();
        QCOMPARE(main.windowTitle(), QStringLiteral("Tickwell"));
        QVERIFY(main.findChild<QListView*>("dblName")->isEnabled());
        QCOMPARE(main.findChild<QGroupBox*>("Frame1")->title(), QStringLiteral("Last Scan"));
        QVERIFY(main.findChild<QGroupBox*>("Frame1")->findChild<QLabel*>("lblScan"));
        auto* seconds = main.findChild<QLabel*>("lblSeconds");
        QVERIFY(seconds->text().isEmpty());
        QCOMPARE(seconds->font().family(), QStringLiteral("Times New Roman"));
        QVERIFY(main.findChild<QLabel*>("Image1"));
        QCOMPARE(main.Timer1().objectName(), QStringLiteral("Timer1"));
        QCOMPARE(main.tmrWait().objectName(), QStringLiteral("tmrWait"));
        QVERIFY(!main.tmrWait().isRunning());
    }

    void tabOrderRunsThroughTheButtons() {
        AppFixture app;
        QVERIFY(app.start());
        QStringList order;
        QWidget* w = app.main().findChild<QPushButton*>("cmdAdd");
        for (int i = 0; i < 6; ++i, w = w->nextInFocusChain()) {
            while (!qobject_cast<QPushButton*>(w))
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order, QStringList({"cmdAdd", "cmdDelete", "cmdLaunch", "cmdProperties", "cmdCalendar", "cmdClose"}));
    }

    void menusInTheirOrder() {
        AppFixture app;
        app.folder.addNamed({"a"});
        QVERIFY(app.start());
        QStringList menus;
        for (const QAction* a : app.main().menuBar()->actions())
            menus << a->menu()->objectName() + QLatin1Char('=') + a->text();
        QCOMPARE(menus, QStringList({"mnuNew=N&ew", "mnuOptions=&Options", "mnuExitTasks=T&ask", "mnuHelp=&Help"}));
        const auto menu = [&](const char* name) { return app.main().findChild<QMenu*>(name); };
        QCOMPARE(actionTexts(menu("mnuNew")), QStringList({"mnuNewTask=&Procedure...", "mnuNewRemind=&Reminder..."}));
        QCOMPARE(actionTexts(menu("mnuOptions")),
                 QStringList({"mnuLaunch=&Launch Now", "mnuProperties=&Properties", "-mnudivider2", "mnuCalendar=&Calendar",
                              "-mnudivider1", "mnuDelete=&Delete"}));
        QCOMPARE(actionTexts(menu("mnuExitTasks")), QStringList({"mnuEndTask=&End Task"}));
        QCOMPARE(actionTexts(menu("mnuHelp")),
                 QStringList({"mnuContents=Con&tents", "-mnudivider", "mnuAbout=A&bout Tickwell..."}));
        auto* contents = app.main().findChild<QAction*>("mnuContents");
        QCOMPARE(contents->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void menuCommandsAfterStartup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("launch") << "mnuLaunch" << false;
        QTest::newRow("properties") << "mnuProperties" << false;
        QTest::newRow("delete") << "mnuDelete" << false;
        QTest::newRow("calendar") << "mnuCalendar" << true;
        QTest::newRow("end task") << "mnuEndTask" << false;
        QTest::newRow("procedure") << "mnuNewTask" << true;
        QTest::newRow("reminder") << "mnuNewRemind" << true;
        QTest::newRow("contents") << "mnuContents" << true;
        QTest::newRow("about") << "mnuAbout" << true;
    }
    void menuCommandsAfterStartup() {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        AppFixture app;
        app.folder.addNamed({"a"});
        QVERIFY(app.start());
        auto* action = app.main().findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->isEnabled(), enabled);
    }
};

QTEST_MAIN(MainWindowControlsTest)
#include "tst_mainwindowcontrols.moc"
