// The start-up sequence: defaults, the empty table, the progress window, the settings read,
// and every way it can fail.

#include "app/startup.h"
#include "appfixture.h"
#include "platform/database.h"
#include "platform/ui.h"
#include "store/instancelock.h"
#include "ui_frmMain.h"
#include "views/frmMain.h"
#include "views/frmPrepare.h"

#include "filecontents.h"
#include "filesizelimit.h"
#include "scheduler/activitylog.h"
#include "scheduler/scanloop.h"
#include "views/settings.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QLabel>
#include <QMenuBar>
#include <QtTest>

#include <sys/stat.h>
#include <sqlite3.h>

using namespace tw;
using tw::test::AppFixture;

namespace {

// Dates and times in the US forms of the C locale.
void useCLocale() { qputenv("LC_ALL", "C"); }

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList messageTexts(const AppFixture& app) {
    QStringList texts;
    for (const auto& m : app.dialogs.messages)
        texts << m.text;
    return texts;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesThePrivateDatabase() {
        AppFixture app(false);
        QVERIFY(app.start());
        QVERIFY(QFile::exists(app.folder.databasePath()));
        QCOMPARE(QFile::permissions(app.folder.databasePath()) & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(app.dialogs.messages.isEmpty());
        QVERIFY(app.main().isVisible());
    }

    // Without Settings.ini: scan every 30 s, activation on, missed-task check and advancing off.
    void defaultsWithoutSettings() {
        AppFixture app;
        app.folder.addNamed({"Backup"});
        QVERIFY(app.start());
        QCOMPARE(app.state->ScanIntervalMs, 30000);
        QCOMPARE(app.state->WaitSeconds, 30);
        QVERIFY(app.state->AppActivateEnabled);
        QVERIFY(!app.state->RetroScanEnabled);
        QVERIFY(!app.state->AdvanceDateEnabled);
        QCOMPARE(app.state->SoundFile, QStringLiteral("None"));
        QCOMPARE(app.main().Timer1().interval(), 30000);
        QVERIFY(app.main().Timer1().isRunning());
    }

    void settingsAreReadWithTheirInterpretations_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<bool>("retro");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<bool>("activate");
        QTest::newRow("interval 10") << QStringList{"Interval=10"} << 10000 << false << false << true;
        QTest::newRow("interval above 65 s") << QStringList{"Interval=120"} << 120000 << false << false << true;
        QTest::newRow("all on") << QStringList{"RetroScan=1", "AdvanceDate=2", "Appactivate= 1 "} << 30000 << true << true
                                << true;
        QTest::newRow("retroscan text is on") << QStringList{"RetroScan=maybe"} << 30000 << true << false << true;
        QTest::newRow("retroscan empty is on") << QStringList{"RetroScan="} << 30000 << true << false << true;
        QTest::newRow("activation off") << QStringList{"appactivate=0", "retroscan=0"} << 30000 << false << false << false;
    }
    void settingsAreReadWithTheirInterpretations() {
        QFETCH(QStringList, lines);
        QFETCH(int, intervalMs);
        QFETCH(bool, retro);
        QFETCH(bool, advance);
        QFETCH(bool, activate);
        AppFixture app;
        app.folder.addNamed({"a"});
        app.folder.writeSettings(lines);
        QVERIFY(app.start());
        QCOMPARE(app.state->ScanIntervalMs, intervalMs);
        QCOMPARE(app.main().Timer1().interval(), intervalMs);
        QCOMPARE(app.state->RetroScanEnabled, retro);
        QCOMPARE(app.state->AdvanceDateEnabled, advance);
        QCOMPARE(app.state->AppActivateEnabled, activate);
    }

    // An empty table: the start completes, the task commands are off and the timer still runs.
    void emptyTable() {
        AppFixture app;
        QVERIFY(app.start());
        auto& c = app.main().controls();
        QVERIFY(app.state->TaskListEmpty);
        QVERIFY(!c.dblName->isEnabled());
        QVERIFY(!c.cmdCalendar->isEnabled());
        for (QAction* a : {c.mnuDelete, c.mnuLaunch, c.mnuProperties, c.mnuCalendar})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(c.cmdAdd->isEnabled());
        QVERIFY(c.cmdClose->isEnabled());
        QVERIFY(app.main().isEnabled());
        QVERIFY(app.main().Timer1().isRunning());
        QVERIFY(!ui::isHourglass());
        QVERIFY(app.windows->find<frmPrepare>() == nullptr);
    }

    void listShowsEveryTaskInTableOrder() {
        AppFixture app;
        app.folder.addNamed({"Zeta", "alpha", "Mid"});
        QVERIFY(app.start());
        auto& c = app.main().controls();
        QStringList shown;
        for (int i = 0; i < c.dblName->model()->rowCount(); ++i)
            shown << c.dblName->model()->index(i, 0).data().toString();
        QCOMPARE(shown, QStringList({"Zeta", "alpha", "Mid"}));
        QVERIFY(c.dblName->isEnabled());
        QVERIFY(c.cmdCalendar->isEnabled());
        QVERIFY(!c.cmdDelete->isEnabled());  // nothing selected yet
        QVERIFY(!c.cmdLaunch->isEnabled());
        QVERIFY(!c.mnuEndTask->isEnabled());
        QVERIFY(!app.state->TaskListEmpty);
        QCOMPARE(app.state->ScanCursor->value("TASKNAME").toString(), QStringLiteral("Zeta"));
        QCOMPARE(app.state->PropsCursor->value("TASKNAME").toString(), QStringLiteral("Zeta"));
    }

    // The main window comes up with its list while the database is still being prepared;
    // until the cursors are open nothing in it acts on a task and the scan does not run.
    void theWindowShowsItsListBeforeTheDatabaseIsReady() {
        AppFixture app;
        app.folder.addNamed({"Zeta", "alpha", "Mid"});
        frmMain& main = app.main();
        struct Seen {
            bool shown = false;
            QStringList names;
            bool cursorsOpen = true, scanning = true, newEnabled = true, menusEnabled = true, listEnabled = false;
            QString selectedAfterClick;
        } seen;
        struct ShowWatch : QObject {
            AppFixture& app;
            Seen& seen;
            ShowWatch(AppFixture& a, Seen& s) : app(a), seen(s) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() != QEvent::Show || seen.shown)
                    return false;
                seen.shown = true;
                Ui::frmMain& c = app.main().controls();
                for (int i = 0; i < c.dblName->model()->rowCount(); ++i)
                    seen.names << c.dblName->model()->index(i, 0).data().toString();
                seen.cursorsOpen = app.state->ListCursor || app.state->ScanCursor || app.state->PropsCursor;
                seen.scanning = app.main().Timer1().isRunning();
                seen.newEnabled = c.cmdAdd->isEnabled();
                seen.menusEnabled = app.main().menuBar()->isEnabled();
                seen.listEnabled = c.dblName->isEnabled();
                // A click on a name meanwhile chooses no task to act on.
                c.dblName->setCurrentIndex(c.dblName->model()->index(1, 0));
                emit c.dblName->clicked(c.dblName->currentIndex());
                seen.selectedAfterClick = app.state->SelectedTaskName;
                return false;
            }
        } watch(app, seen);
        main.installEventFilter(&watch);
        QVERIFY(app.start());
        main.removeEventFilter(&watch);
        QVERIFY(seen.shown);
        QCOMPARE(seen.names, QStringList({"Zeta", "alpha", "Mid"}));
        QVERIFY(seen.listEnabled);
        QVERIFY(!seen.cursorsOpen);
        QVERIFY(!seen.scanning);
        QVERIFY(!seen.newEnabled);
        QVERIFY(!seen.menusEnabled);
        QVERIFY(seen.selectedAfterClick.isEmpty());
        QVERIFY(!main.controls().cmdLaunch->isEnabled());
        // Once started, everything is in its normal state.
        QVERIFY(main.menuBar()->isEnabled());
        QVERIFY(main.controls().cmdAdd->isEnabled());
        QVERIFY(main.Timer1().isRunning());
        QCOMPARE(main.controls().dblName->model()->rowCount(), 3);
    }

    void progressPassesTwentyToHundred() {
        AppFixture app;
        app.folder.addNamed({"a"});
        frmPrepare& prepare = app.windows->get<frmPrepare>();
        QCOMPARE(prepare.windowTitle(), QStringLiteral("Preparing Task List..."));
        auto* gauge = prepare.findChild<QProgressBar*>("Gauge1");
        auto* label = prepare.findChild<QLabel*>("lblStatus");
        QVERIFY(gauge && label);
        QCOMPARE(label->text(), QStringLiteral("0%"));
        QList<int> values;
        QStringList labels;
        connect(gauge, &QProgressBar::valueChanged, this, [&](int v) {
            values << v;
            labels << label->text();
        });
        QVERIFY(app.start());
        QCOMPARE(values, QList<int>({20, 40, 60, 80, 100}));
        // The label is set before the gauge in each step, so it already shows the new figure.
        QCOMPARE(labels, QStringList({"20%", "40%", "60%", "80%", "100%"}));
    }

    void compactsWhenMaintenanceAsks_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("compacted");
        QTest::newRow("no file") << QStringList() << true;
        QTest::newRow("blanks") << QStringList{"Maintenance= 1 "} << true;
        QTest::newRow("off") << QStringList{"Maintenance=0"} << false;
    }
    void compactsWhenMaintenanceAsks() {
        QFETCH(QStringList, lines);
        QFETCH(bool, compacted);
        AppFixture app;
        app.folder.addNamed({"a", "b"});
        if (!lines.isEmpty())
            app.folder.writeSettings(lines);
        // Free pages disappear with compaction: a deleted record's space is given back.
        {
            QStringList filler;
            for (int i = 0; i < 300; ++i)
                filler << QString(200, QLatin1Char('x')) + QString::number(i);
            app.folder.addNamed(filler);
            auto db = Database::open(app.folder.databasePath());
            auto cursor = db->openTable("Tasks");
            cursor->moveNext();
            cursor->moveNext();
            while (!cursor->eof())
                cursor->deleteRecord(), cursor->moveNext();
        }
        const qint64 before = QFile(app.folder.databasePath()).size();
        QVERIFY(app.start());
        const qint64 after = QFile(app.folder.databasePath()).size();
        QCOMPARE(after < before, compacted);
        QCOMPARE(app.folder.names(), QStringList({"a", "b"}));
    }

    void leftoverCompactionFileIsDiscarded() {
        AppFixture app;
        app.folder.addNamed({"keep"});
        QFile leftover(app.folder.file("Tasksnew.MDB"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("half a compaction");
        leftover.close();
        QVERIFY(app.start());
        QVERIFY(!QFile::exists(app.folder.file("Tasksnew.MDB")));
        QCOMPARE(app.folder.names(), QStringList({"keep"}));
    }

    // Where tasks16.mdb is missing, a sound Tasksnew.MDB is the task list and takes its place;
    // an unsound one is no task list, and the first start creates the empty table.
    void loneCopyOfAMissingDatabase_data() {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("sound") << true << QStringList{"a", "b", "c"};
        QTest::newRow("unsound") << false << QStringList();
    }
    void loneCopyOfAMissingDatabase() {
        QFETCH(bool, sound);
        QFETCH(QStringList, names);
        AppFixture app(false);
        const QString copy = app.folder.file("Tasksnew.MDB");
        if (sound) {
            createTaskDatabase(copy);
            auto db = Database::open(copy);
            auto cursor = db->openTable("Tasks");
            for (const QString& name : names)
                addTaskRecord(*cursor, test::procedure(name));
        } else {
            QVERIFY(test::writeFileContents(copy, "half a compaction"));
        }
        QVERIFY(app.start());
        QVERIFY(app.dialogs.messages.isEmpty());
        QCOMPARE(app.folder.names(), names);
        QCOMPARE(app.main().controls().dblName->model()->rowCount(), names.size());
        QVERIFY(!QFile::exists(copy));
    }

    // A full disk while the copy is written leaves an intact original: no repair is offered,
    // the start says so once, names the cause and goes on with the original, unchanged.
    void fullDiskDuringCompactionKeepsTheOriginalAndStarts() {
        AppFixture app;
        QStringList names;
        for (int i = 0; i < 300; ++i)
            names << QStringLiteral("a task with a name long enough to fill a few pages %1").arg(i);
        app.folder.addNamed(names);
        const QByteArray before = contents(app.folder.databasePath());
        bool started = false;
        {
            test::FileSizeLimit fullDisk(4096);
            started = app.start();
        }
        QVERIFY(started);
        const QStringList texts = messageTexts(app);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QLatin1String("Tickwell could not compact the Task List: ")), qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QLatin1String("File too large")), qPrintable(texts[0]));
        QCOMPARE(app.dialogs.messages[0].flags, int(MbIconExclamation));
        QCOMPARE(contents(app.folder.databasePath()), before);
        QVERIFY(!QFile::exists(app.folder.file("Tasksnew.MDB")));
        QCOMPARE(app.main().controls().dblName->model()->rowCount(), names.size());
        QVERIFY(app.main().isVisible());
    }

    // A folder that may not be written cannot take the compacted copy: the start says so and
    // goes on with the original.
    void unwritableFolderKeepsTheOriginalAndStarts() {
        AppFixture app;
        app.folder.addNamed({"a", "b"});
        const QByteArray folder = QFile::encodeName(app.folder.path());
        QCOMPARE(::chmod(folder.constData(), 0500), 0);
        const bool started = app.start();
        QCOMPARE(::chmod(folder.constData(), 0700), 0);
        QVERIFY(started);
        QCOMPARE(messageTexts(app), QStringList({QString::fromLatin1(kCompactionFailedMessage)
                                                     .arg(QStringLiteral("its folder may not be written"))}));
        QCOMPARE(app.main().controls().dblName->model()->rowCount(), 2);
    }

    // A task list another program holds locked is not damaged: no repair is offered, the
    // start ends with one message that names the lock, and the file is left as it was.
    void lockedDatabaseEndsTheStartNamingTheLock() {
        AppFixture app;
        app.folder.addNamed({"a", "b"});
        const QByteArray before = contents(app.folder.databasePath());
        auto holder = Database::open(app.folder.databasePath());
        QCOMPARE(sqlite3_exec(holder->handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(!app.start());
        holder.reset();
        QCOMPARE(messageTexts(app), QStringList({QString::fromLatin1(kStartupFailedCauseMessage)
                                                     .arg(QStringLiteral("the task list is locked by another program"))}));
        QCOMPARE(contents(app.folder.databasePath()), before);
        QVERIFY(!QFile::exists(app.folder.file("Tasksnew.MDB")));
    }

    // A database its owner may not write is opened as it is: not compacted, not replaced.
    void readOnlyDatabaseIsOpenedAsItIs() {
        AppFixture app;
        app.folder.addNamed({"a", "b"});
        const QByteArray path = QFile::encodeName(app.folder.databasePath());
        QCOMPARE(::chmod(path.constData(), 0400), 0);
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        QVERIFY(app.start());
        QVERIFY(app.dialogs.messages.isEmpty());
        QCOMPARE(app.main().controls().dblName->model()->rowCount(), 2);
        struct stat after {};
        QCOMPARE(::stat(path.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 0777, 0400u);
    }

    // A table that lacks columns of the contract gets them at the start, with every row kept and
    // a note in the log; the scan then runs its tasks without an error.
    void missingColumnsAreAddedAndLogged() {
        useCLocale();
        AppFixture app(false);
        Database::create(app.folder.databasePath(),
                         "CREATE TABLE Tasks (ID INTEGER PRIMARY KEY, TASKNAME TEXT);"
                         "INSERT INTO Tasks (TASKNAME) VALUES ('old one')");
        QVERIFY(app.start());
        QVERIFY(app.dialogs.messages.isEmpty());
        QCOMPARE(app.folder.names(), QStringList({"old one"}));
        auto db = Database::open(app.folder.databasePath());
        const QStringList columns = db->openTable("Tasks")->fieldNames();
        for (const char* name : {"TYPE", "DETAIL", "CMDLINE", "WINDOWSTATE", "DISABLED", "FREQ", "INTERVAL", "NEXTDATE",
                                 "NEXTTIME", "LASTRESULT", "ISMACRO", "MACRO5", "PAUSE4", "MINSEC4"})
            QVERIFY2(columns.contains(QString::fromLatin1(name)), name);
        const QString log = QString::fromUtf8(contents(app.folder.file("TickLog.log")));
        QVERIFY2(log.startsWith("Task list: added the missing columns TYPE, DETAIL, CMDLINE, WINDOWSTATE"), qPrintable(log));
        QVERIFY(log.endsWith(" at 12/21/26, 10:30:05 AM\r\n"));
        app.engine->tick();
        QVERIFY(app.dialogs.messages.isEmpty());
    }

    // Every file Tickwell creates in its folder is its owner's alone from the start, whatever
    // the umask: the database, the lock, the log and the settings.
    void everyFileCreatedIsPrivate() {
        AppFixture app(false);
        const mode_t previous = ::umask(0);
        const bool started = app.start();
        writeActivityLog(*app.state, LogEvent::Begin, QString(), "a");
        const bool written = settings::writeOptions(app.state->settingsPath(), {}).isEmpty();
        ::umask(previous);
        QVERIFY(started);
        QVERIFY(written);
        const QStringList files = QDir(app.folder.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 4);
        for (const QString& name : files) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(QDir(app.folder.path()).filePath(name)).constData(), &st), 0);
            QVERIFY2((st.st_mode & 077) == 0, qPrintable(name));
        }
    }

    void secondInstanceEndsWithoutTouchingAFile() {
        AppFixture app;
        app.folder.addNamed({"a"});
        InstanceLock other;
        QVERIFY(other.acquire(app.folder.path()));
        const QByteArray before = contents(app.folder.databasePath());
        QVERIFY(!app.start());
        QCOMPARE(messageTexts(app), QStringList({kStartupFailedMessage}));
        QCOMPARE(app.dialogs.messages.first().title, QStringLiteral("Tickwell"));
        QCOMPARE(app.dialogs.messages.first().flags, 0);
        QCOMPARE(contents(app.folder.databasePath()), before);
        QVERIFY(!QFile::exists(app.folder.settingsPath()));
        other.release();
        // With the other instance gone the lock is free again.
        AppFixture again;
        QVERIFY(again.start());
    }

    void unconvertibleSettingEndsTheStart_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("interval text") << "Interval=soon";
        QTest::newRow("negative interval") << "Interval=-5";
        QTest::newRow("interval overflow") << "Interval=99999999";
    }
    void unconvertibleSettingEndsTheStart() {
        QFETCH(QString, line);
        AppFixture app;
        app.folder.addNamed({"a"});
        app.folder.writeSettings({line});
        const QByteArray settingsBefore = contents(app.folder.settingsPath());
        QVERIFY(!app.start());
        QCOMPARE(messageTexts(app), QStringList({QString::fromLatin1(kStartupSettingsMessage)
                                                     .arg(QStringLiteral("The setting Interval \"%1\" cannot be converted.")
                                                              .arg(line.section(QLatin1Char('='), 1)))}));
        QVERIFY(!app.main().isVisible());
        QVERIFY(!app.state->ListCursor);
        QCOMPARE(contents(app.folder.settingsPath()), settingsBefore);
        QVERIFY(!ui::isHourglass());
    }

    // A damaged file is offered for repair; when the repair cannot help, the start ends and
    // the file stays exactly as it was.
    void damagedDatabaseIsOfferedForRepair_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("no Tasks table") << "notasks";
        QTest::newRow("truncated") << "truncated";
    }
    void damagedDatabaseIsOfferedForRepair() {
        QFETCH(QString, damage);
        AppFixture app(false);
        if (damage == "notasks") {
            Database::create(app.folder.databasePath(), "CREATE TABLE Other (x INTEGER)");
        } else if (damage == "truncated") {
            createTaskDatabase(app.folder.databasePath());
            QStringList names;
            for (int i = 0; i < 400; ++i)
                names << QStringLiteral("a task with a name long enough to use many pages %1").arg(i);
            app.folder.addNamed(names);
            QFile f(app.folder.databasePath());
            QVERIFY(f.resize(f.size() / 3));
        } else {
            QFile f(app.folder.databasePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'z'));
        }
        const QByteArray before = contents(app.folder.databasePath());
        QVERIFY(!app.start());
        QCOMPARE(messageTexts(app), QStringList({kRepairMessage, QString::fromLatin1(kStartupFailedCauseMessage).arg(
                                                                      "the task list's file is damaged or is not a task list")}));
        QCOMPARE(app.dialogs.messages.first().flags, 0);
        QCOMPARE(contents(app.folder.databasePath()), before);
        QVERIFY(!QFile::exists(app.folder.file("Tasksnew.MDB")));
    }

    // A file whose pages are sound but whose integrity check fails (a broken index) is rebuilt
    // by the repair, and the start goes on with every record.
    void repairRebuildsARepairableDatabase() {
        AppFixture app;
        app.folder.addNamed({"one", "two", "three"});
        corruptIndex(app.folder.databasePath());
        QVERIFY(app.start());
        QCOMPARE(messageTexts(app), QStringList({kRepairMessage}));
        QCOMPARE(app.folder.names(), QStringList({"one", "two", "three"}));
    }

private:
    // Adds an index and then changes its definition behind SQLite's back, so that the
    // integrity check reports a mismatch while the table itself stays readable.
    static void corruptIndex(const QString& path);
};

#include <sqlite3.h>

void StartupTest::corruptIndex(const QString& path) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    auto exec = [db](const char* sql) { QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK); };
    exec("CREATE INDEX byname ON Tasks(TASKNAME)");
    // Rewrite the index's definition without rebuilding it: its entries no longer match.
    exec("PRAGMA writable_schema = ON");
    exec("UPDATE sqlite_master SET sql = 'CREATE INDEX byname ON Tasks(CMDLINE)' WHERE name = 'byname'");
    exec("PRAGMA writable_schema = OFF");
    sqlite3_close(db);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
