// The first start in a new folder writes Settings.ini with every default and the missed-task
// check on, so a task missed while Tickwell was not running is listed at the next start. A
// folder that has settings, or a task list of an earlier start, keeps its files as they are.

#include "appfixture.h"
#include "filecontents.h"

#include "app/startup.h"
#include "views/frmNotify.h"
#include "store/instancelock.h"
#include "views/frmMain.h"
#include "views/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace tw;
using namespace tw::test;

namespace {

struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Ends the program of `app` and starts it again on the same folder, as the user's next start.
bool restart(AppFixture& app) {
    app.program.reset();
    app.state.reset();
    app.state = std::make_unique<ProgramState>(app.folder.path(),
                                               Seams{&app.dialogs, &app.clock, &app.programs, &app.help, &app.sound});
    app.program = std::make_unique<Program>(*app.state);
    app.engine = &app.program->engine();
    app.windows = &app.program->windows();
    return app.start();
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void init() { qputenv("LC_ALL", "C"); }

    void newFolderGetsSettingsWithTheMissedTaskCheckOn() {
        AppFixture app(false);
        QVERIFY(app.start());
        QVERIFY(app.dialogs.messages.isEmpty());
        const QString file = app.folder.settingsPath();
        QCOMPARE(fileContents(file), QByteArray("[All tasks]\nMaintenance=1\nRetroScan=1\nAdvanceDate=0\nInterval=30\n"
                                                "Sound=None\nAppactivate=1\nConfirm=1\nStartUnderX11=1\nWaylandPortal=1\n"
                                                "MinimizeToTray=1\n"));
        QCOMPARE(statOf(file).st_mode & 0777, 0600u);
        // This very start reads what it wrote: the check is on, the rest as without a file.
        QVERIFY(app.state->RetroScanEnabled);
        QVERIFY(!app.state->AdvanceDateEnabled);
        QCOMPARE(app.state->ScanIntervalMs, 30000);
        QVERIFY(app.state->AppActivateEnabled);
        QCOMPARE(app.state->SoundFile, QStringLiteral("None"));
        QVERIFY(settings::confirmOnClose(file));
        QVERIFY(settings::minimizeToTray(file));
    }

    // The user's next start lists a task whose time passed while Tickwell was closed.
    void missedTaskIsListedAtTheNextStart() {
        AppFixture app(false);
        QVERIFY(app.start());
        TaskRecord missed = procedure(QStringLiteral("Pay the rent"));
        missed.NEXTDATE = QDate(2026, 12, 20);
        missed.NEXTTIME = QTime(9, 0);
        app.folder.add(missed);

        QVERIFY(restart(app));
        app.engine->tick();
        QVERIFY(app.windows->isVisible<frmNotify>());
        frmNotify& notify = app.windows->get<frmNotify>();
        QCOMPARE(notify.rowCount(), 1);
        QCOMPARE(notify.taskName(0), QStringLiteral("Pay the rent"));
    }

    // An existing Settings.ini is never changed, whatever it holds, even when the task list is
    // new.
    void existingSettingsStayByteForByte_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("the check off") << QByteArray("[All Tasks]\r\nRetroScan=0\r\nConfirm=0\r\n");
        QTest::newRow("other keys only") << QByteArray("; mine\n[All Tasks]\nInterval=10");
        QTest::newRow("empty") << QByteArray();
    }
    void existingSettingsStayByteForByte() {
        QFETCH(QByteArray, settings);
        AppFixture app(false);
        const QString file = app.folder.settingsPath();
        QVERIFY(writeFileContents(file, settings));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        const struct stat before = statOf(file);
        QVERIFY(app.start());
        QVERIFY(QFile::exists(app.folder.databasePath()));
        QCOMPARE(fileContents(file), settings);
        const struct stat after = statOf(file);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    // A settings name that is a link to nowhere is left alone: nothing is written through it.
    void danglingSettingsLinkIsLeftAlone() {
        AppFixture app(false);
        const QString target = app.folder.file("elsewhere.ini");
        QVERIFY(QFile::link(target, app.folder.settingsPath()));
        QVERIFY(app.start());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(app.folder.settingsPath()).isSymLink());
        QVERIFY(!app.state->RetroScanEnabled);
    }

    // A folder that has its task list already is no new folder: without Settings.ini it keeps
    // running on the defaults, and no file appears.
    void earlierUsersFolderGetsNoSettings() {
        AppFixture app;
        app.folder.addNamed({"Backup"});
        QVERIFY(app.start());
        QVERIFY(!QFile::exists(app.folder.settingsPath()));
        QVERIFY(!app.state->RetroScanEnabled);
    }

    // A second Tickwell on the folder ends without touching a file.
    void secondInstanceWritesNothing() {
        AppFixture app(false);
        InstanceLock other;
        QVERIFY(other.acquire(app.folder.path()));
        QVERIFY(!app.start());
        QVERIFY(!QFile::exists(app.folder.settingsPath()));
        QVERIFY(!QFile::exists(app.folder.databasePath()));
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
