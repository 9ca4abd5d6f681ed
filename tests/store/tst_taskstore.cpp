// The task store: cursors on three connections, field access by name, editing and compaction.

#include "platform/database.h"
#include "platform/errors.h"
#include "store/compaction.h"
#include "store/taskrecord.h"
#include "filecontents.h"
#include "filesizelimit.h"
#include "taskfixture.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace tw;
using tw::test::TaskFolder;

namespace {
// Adds `count` tasks with long names in one transaction, so that copying the file takes a while.
void fillWithTasks(const QString& path, int count) {
    // Opens its own plain SQLite connection instead of going through Database. A failing QCOMPARE
    // leaves just this helper, not the calling test, though the test is still marked as failed.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The recursive query yields 1 to `count`, and %0200d pads each number to 200 digits. With
    // count 2000 the names alone take 400,000 bytes, with 30000 six million. The first SELECT runs
    // unconditionally, so a count of 0 would still insert one row.
    const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           QByteArray::number(count) +
                           ") INSERT INTO Tasks (TASKNAME, FREQ, INTERVAL) SELECT printf('%0200d', i), 'DA', 1 FROM n";
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}
// Opens a fresh connection on each call, which is how a test gets two or three side by side.
// Callers keep the result in a local declared before its cursor, so the cursor is destroyed first.
std::unique_ptr<Database> openDb(const TaskFolder& folder) { return Database::open(folder.databasePath()); }
std::unique_ptr<TableCursor> tasks(Database& db) { return db.openTable(QStringLiteral("Tasks")); }
} // namespace

// Exercises the task table through cursors, then the whole-file operations: check, compact, repair
// and recover. The test slots share no state, since each builds its own TaskFolder.
// TaskFolder(false) is for tests that put the database file there themselves, such as a link, a
// damaged file or none at all. Most results are checked twice over, through the cursor under test
// or the file's bytes and through folder.names().
class TaskStoreTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseIsEmptyAndPrivate() {
        TaskFolder folder;
        QFileInfo info(folder.databasePath());
        // Masks out the owner's bits, so just group and other access is compared and must be
        // empty.
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QCOMPARE(cursor->recordCount(), 0);
        // An empty table is at both ends at once, so a loop in either direction runs zero times.
        QVERIFY(cursor->bof());
        QVERIFY(cursor->eof());
    }

    void walksInInsertionOrderBothWays() {
        TaskFolder folder;
        // The names are neither in sorted nor in reverse order, so a cursor that ordered by name
        // would fail in both walks.
        folder.addNamed({"b", "a", "c"});
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QStringList forward;
        for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
            forward << cursor->value("TASKNAME").toString();
        QCOMPARE(forward, QStringList({"b", "a", "c"}));
        QStringList backward;
        // The forward loop left the cursor past the end. moveLast brings it back to "c", and
        // stepping back from "b", the first record, is what makes bof true.
        for (cursor->moveLast(); !cursor->bof(); cursor->movePrevious())
            backward << cursor->value("TASKNAME").toString();
        QCOMPARE(backward, QStringList({"c", "a", "b"}));
        // The cursor stands before the first record here, so the count must not depend on the
        // position.
        QCOMPARE(cursor->recordCount(), 3);
    }

    void tableAndFieldNamesIgnoreCase_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::newRow("upper") << "PAUSE2";
        QTest::newRow("mixed") << "Pause2";
        QTest::newRow("lower") << "pause2";
    }
    void tableAndFieldNamesIgnoreCase() {
        QFETCH(QString, fieldName);
        TaskFolder folder;
        auto r = test::procedure("x");
        // The array counts from 0 and the column names from 1: PAUSE[1] is read back as PAUSE2.
        r.PAUSE[1] = "7";
        folder.add(r);
        auto db = openDb(folder);
        // The table is opened in lower case here, while tasks() asks for "Tasks".
        auto cursor = db->openTable("tasks");
        QCOMPARE(cursor->value(fieldName).toString(), QStringLiteral("7"));
        cursor->edit();
        // Writes under the lower-case name and reads back in upper case, so both spellings must
        // reach the same column rather than two separate values.
        cursor->setValue(fieldName.toLower(), "9");
        cursor->update();
        QCOMPARE(cursor->value("PAUSE2").toString(), QStringLiteral("9"));
    }

    void readingWithoutCurrentRecordIsAnError() {
        TaskFolder folder;
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        // On an empty table there is no current record from the start, so reading throws instead
        // of returning a null value.
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("TASKNAME"));
        folder.addNamed({"one"});
        // The record was added after the cursor was opened. The refresh picks it up and stands on
        // it, which is why a single moveNext already reaches the end.
        cursor->refresh();
        cursor->moveNext();
        QVERIFY(cursor->eof());
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("TASKNAME"));
        // Back on a valid record, so the next error can come from the unknown field name alone.
        cursor->moveFirst();
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("NOSUCHFIELD"));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->openTable("Missing"));
    }

    void storedFormsAreTheContract() {
        TaskFolder folder;
        folder.add(test::procedure("x"));
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        // Dates and times are stored as ISO text, and the same value also converts to a QDate
        // below. Changing the text form would break files already written.
        QCOMPARE(cursor->value("NEXTDATE").toString(), QStringLiteral("2026-12-21"));
        QCOMPARE(cursor->value("NEXTTIME").toString(), QStringLiteral("10:30:00"));
        QCOMPARE(cursor->value("NEXTDATE").toDate(), QDate(2026, 12, 21));
        QCOMPARE(cursor->value("WINDOWSTATE").toInt(), 1);  // the table's default
        QCOMPARE(cursor->value("DISABLED").toInt(), 0);
        // Fields the record leaves unset must come back as null, which toString() alone could not
        // tell from an empty text.
        QVERIFY(cursor->value("TYPE").isNull());
        QVERIFY(cursor->value("DETAIL").isNull());
    }

    // A committed change through one cursor is seen by the others after their refresh, and
    // alternating between connections never finds the database locked.
    void threeCursorsSeeEachOthersCommits() {
        TaskFolder folder;
        folder.addNamed({"a", "b"});
        auto listDb = openDb(folder), scanDb = openDb(folder), propsDb = openDb(folder);
        auto list = tasks(*listDb), scan = tasks(*scanDb), props = tasks(*propsDb);
        for (int round = 0; round < 50; ++round) {
            // One round: scan writes the number into INTERVAL of "a", props reads it there, then
            // writes it into DETAIL of "b", where list reads it. In round 7 both fields end as 7.
            // Each refresh goes back to the first record, otherwise the single moveNext calls
            // would run off the two-record table from the second round on.
            scan->moveFirst();
            scan->edit();
            scan->setValue("INTERVAL", round);
            scan->update();
            props->refresh();
            QCOMPARE(props->value("INTERVAL").toInt(), round);
            props->moveNext();
            props->edit();
            props->setValue("DETAIL", QString::number(round));
            // Refreshes while the edit in props is still pending, which must not run into a lock.
            // The value is compared after the second refresh, once update has committed it.
            list->refresh();
            props->update();
            list->refresh();
            list->moveNext();
            QCOMPARE(list->value("DETAIL").toString(), QString::number(round));
        }
        // The list connection writes too, so each of the three has been a writer by the end of the
        // test.
        list->addNew();
        list->setValue("TASKNAME", "c");
        list->update();
        scan->refresh();
        QCOMPARE(scan->recordCount(), 3);
        props->moveFirst();
        props->deleteRecord();
        // With "a" deleted through props, the refresh puts scan on the new first record, "b".
        scan->refresh();
        QCOMPARE(scan->value("TASKNAME").toString(), QStringLiteral("b"));
    }

    void editOfARecordDeletedElsewhereFails() {
        TaskFolder folder;
        folder.addNamed({"a"});
        auto db1 = openDb(folder), db2 = openDb(folder);
        auto c1 = tasks(*db1), c2 = tasks(*db2);
        // Both cursors stand on "a" after opening. c1 is not refreshed, so it still points at a
        // record that is gone, and the error must come from edit() itself rather than later from
        // update().
        c2->deleteRecord();
        QVERIFY_THROWS_EXCEPTION(StoreError, c1->edit());
    }

    void cancelDropsTheEditAndAddKeepsPosition() {
        TaskFolder folder;
        folder.addNamed({"a", "b"});
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        cursor->moveNext();
        cursor->edit();
        cursor->setValue("TASKNAME", "changed");
        // A pending value is visible through the editing cursor before update. cancelUpdate
        // discards it and the stored "b" shows again.
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("changed"));
        cursor->cancelUpdate();
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("b"));
        cursor->addNew();
        cursor->setValue("TASKNAME", "new");
        cursor->update();
        // After addNew and update the cursor is back on "b", not on the record just added.
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("b"));
        // The update ended the edit, so a further setValue has nothing to write into and throws.
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->setValue("TASKNAME", "not editing"));
        QCOMPARE(folder.names(), QStringList({"a", "b", "new"}));
    }

    void deleteLeavesNoCurrentRecordUntilMove() {
        TaskFolder folder;
        folder.addNamed({"a", "b", "c"});
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        // Moves to "b", so the deleted record has a neighbour on both sides.
        cursor->moveNext();
        cursor->deleteRecord();
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("TASKNAME"));
        // The cursor keeps its place in the gap: the next move lands on "c" and does not skip it.
        cursor->moveNext();
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("c"));
        QCOMPARE(folder.names(), QStringList({"a", "c"}));
    }

    // Text from a record is bound, never part of the SQL.
    void valuesAreNeverSql_data() {
        QTest::addColumn<QString>("name");
        // Pasted into SQL text, the first name would end its literal early, the second would run a
        // statement of its own, and the third would be taken for a column. The last row tests
        // characters beyond ASCII, written as escapes so the source file's encoding does not
        // matter.
        QTest::newRow("quote") << "it's";
        QTest::newRow("statement") << "x'); DROP TABLE Tasks; --";
        QTest::newRow("double quote") << "\"TASKNAME\"";
        QTest::newRow("unicode") << QString::fromUtf8("Sicherung \xc3\xa4\xe2\x82\xac");
    }
    void valuesAreNeverSql() {
        QFETCH(QString, name);
        TaskFolder folder;
        folder.addNamed({name});
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QCOMPARE(cursor->value("TASKNAME").toString(), name);
        // The name first went in as part of a new record. Now it takes the other path, an update
        // of an existing one.
        cursor->edit();
        cursor->setValue("DETAIL", name);
        cursor->update();
        // Also shows that the table itself survived, with one record whose name is unchanged.
        QCOMPARE(folder.names(), QStringList({name}));
    }

    void walkOverManyRecordsCrossesBlocks() {
        TaskFolder folder;
        QStringList names;
        // Each name is the record's index, so a record skipped or repeated at a block edge shows
        // up at the exact position where it happens.
        for (int i = 0; i < 1300; ++i)
            names << QString::number(i);
        folder.addNamed(names);
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        int i = 0;
        for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext(), ++i)
            QCOMPARE(cursor->value("TASKNAME").toString(), QString::number(i));
        // The loop would pass without complaint if the cursor ended early, so the number of steps
        // is checked as well.
        QCOMPARE(i, 1300);
    }

    void compactionKeepsEveryRecordInOrder() {
        TaskFolder folder;
        folder.addNamed({"one", "two", "three", "four"});
        {
            // The inner block closes cursor and connection before the compaction replaces the
            // file.
            auto db = openDb(folder);
            auto cursor = tasks(*db);
            cursor->moveNext();
            cursor->deleteRecord();
        }
        compactTaskDatabase(folder.path());
        QCOMPARE(folder.names(), QStringList({"one", "three", "four"}));
        QVERIFY(!QFile::exists(folder.file("Tasksnew.MDB")));
        // Adding a record after the compaction shows that the new file accepts writes and still
        // places new records last.
        folder.addNamed({"five"});
        QCOMPARE(folder.names(), QStringList({"one", "three", "four", "five"}));
    }

    // A disk that fills up while the copy is written: the compaction fails as a compaction,
    // not as damage of the original, which stays as it was.
    void failedCompactionLeavesTheOriginal() {
        TaskFolder folder;
        // 2000 names of 200 digits need 400,000 bytes, far more than the 8192 allowed below, so
        // the copy cannot be completed.
        fillWithTasks(folder.databasePath(), 2000);
        const QByteArray before = test::fileContents(folder.databasePath());
        try {
            // Declared inside the try block, so the limit object is gone before the checks that
            // follow.
            test::FileSizeLimit fullDisk(8192);
            compactTaskDatabase(folder.path());
            QFAIL("the compaction did not fail");
        } catch (const DamagedDatabaseError&) {
            // A report of damage is handled ahead of the general StoreError, so the two stay
            // apart. Users told of damage would be sent to repair a file that has nothing wrong
            // with it.
            QFAIL("an intact original was reported as damaged");
        } catch (const StoreError&) {
        }
        // Compares bytes, not records, so even a change that leaves the task list intact would be
        // noticed.
        QCOMPARE(test::fileContents(folder.databasePath()), before);
        QVERIFY(!QFile::exists(folder.file("Tasksnew.MDB")));
        // No macro is needed around this call: if it throws, the test fails.
        checkTaskDatabase(folder.path());
    }

    // A copy left beside an intact original by an interrupted compaction gives way to the next.
    void staleCopyBesideAnIntactOriginalGivesWay() {
        TaskFolder folder;
        folder.addNamed({"one"});
        // The leftover is not even a database, so the compaction must overwrite it without trying
        // to read it as one.
        QVERIFY(test::writeFileContents(folder.file("Tasksnew.MDB"), "partial"));
        compactTaskDatabase(folder.path());
        QCOMPARE(folder.names(), QStringList({"one"}));
        QVERIFY(!QFile::exists(folder.file("Tasksnew.MDB")));
    }

    // The copy holds every macro: nobody else may read it at any moment, even with a umask
    // that would let them. A watcher looks at the copy as soon as it appears.
    void copyIsPrivateFromItsFirstByte() {
        TaskFolder folder;
        // Six million bytes of names keep the copy on disk long enough for the watcher to catch
        // it.
        fillWithTasks(folder.databasePath(), 30000);
        const QByteArray copy = QFile::encodeName(folder.file("Tasksnew.MDB"));
        // Both values are shared between the threads, hence atomic. The -1 stands for "never seen"
        // and cannot be confused with a real mode, not even 0.
        std::atomic<bool> done = false;
        std::atomic<int> firstMode = -1;
        std::thread watcher([&] {
            struct stat st {};
            while (!done) {
                // Polls without a pause and keeps the first mode it sees. A copy created open and
                // narrowed a moment later can therefore be caught, which a check after the
                // compaction would miss.
                if (::stat(copy.constData(), &st) == 0) {
                    firstMode = static_cast<int>(st.st_mode & 0777);
                    return;
                }
            }
        });
        // With a umask of 0 the system takes no permission bits away, so the privacy must come
        // from the mode the compaction asks for. The umask belongs to the whole process and is put
        // back afterwards.
        const mode_t previous = ::umask(0);
        compactTaskDatabase(folder.path());
        ::umask(previous);
        // Ends the watcher's loop in case the copy never appeared, since join would otherwise wait
        // forever.
        done = true;
        watcher.join();
        // Without this check an unseen copy would fail below with a puzzling number: -1 & 077 is
        // 63. A mode of 0600 gives 0 there, and 0640 gives 32.
        QVERIFY2(firstMode >= 0, "the copy was never seen");
        QCOMPARE(firstMode.load() & 077, 0);
        QCOMPARE(QFile::permissions(folder.databasePath()) & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther |
                                                              QFile::WriteGroup),
                 QFileDevice::Permissions());
    }

    // The compacted file keeps the original's mode, narrowed to its owner; a file its owner may
    // not write is neither compacted nor replaced.
    void compactionKeepsTheModeNeverWiderThanTheOwner_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("replaceable");
        // The expected mode of a replaced file is the old one with group and other bits cleared:
        // 0644 & 0700 is 0600. The 0444 row keeps its open bits because no compaction runs on it.
        QTest::newRow("0600") << 0600 << 0600 << true;
        QTest::newRow("0644") << 0644 << 0600 << true;
        QTest::newRow("0666") << 0666 << 0600 << true;
        QTest::newRow("0400") << 0400 << 0400 << false;
        QTest::newRow("0444") << 0444 << 0444 << false;
    }
    void compactionKeepsTheModeNeverWiderThanTheOwner() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, replaceable);
        TaskFolder folder;
        folder.addNamed({"one", "two"});
        // The mode is set after the records are added, because a read-only file would not take
        // them.
        QCOMPARE(::chmod(QFile::encodeName(folder.databasePath()).constData(), static_cast<mode_t>(before)), 0);
        QCOMPARE(canReplaceTaskDatabase(folder.path()), replaceable);
        if (replaceable)
            compactTaskDatabase(folder.path());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder.databasePath()).constData(), &st), 0);
        QCOMPARE(static_cast<int>(st.st_mode & 0777), after);
        QCOMPARE(folder.names(), QStringList({"one", "two"}));
    }

    // A folder its owner may not write holds a database that cannot be replaced.
    void readOnlyFolderIsNotReplaceable() {
        TaskFolder folder;
        // Read and execute still allow files in the folder to be reached, but none can be created
        // beside the database or renamed over it.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        // The answer is kept and checked after the permissions are restored. A failing QVERIFY
        // returns at once and would leave a folder whose contents cannot be deleted.
        const bool replaceable = canReplaceTaskDatabase(folder.path());
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!replaceable);
    }

    // A linked database is compacted where it lies, through a copy beside it; the link stays.
    void symbolicLinkStaysAndItsTargetIsCompacted() {
        TaskFolder folder(false);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("real.mdb"));
        createTaskDatabase(target);
        QVERIFY(QFile::link(target, folder.databasePath()));
        folder.addNamed({"one", "two", "three"});
        // Compares canonical paths, because the temporary folder may itself lie behind a link on
        // some systems.
        QCOMPARE(taskDatabaseFile(folder.path()), QFileInfo(target).canonicalFilePath());
        compactTaskDatabase(folder.path());
        QVERIFY(QFileInfo(folder.databasePath()).isSymLink());
        QCOMPARE(QFileInfo(folder.databasePath()).symLinkTarget(), QFileInfo(target).canonicalFilePath());
        QCOMPARE(folder.names(), QStringList({"one", "two", "three"}));
        // The copy must be gone from both places, the folder with the link and the folder with the
        // target.
        QVERIFY(!QFile::exists(folder.file("Tasksnew.MDB")));
        QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("Tasksnew.MDB"))));
    }

    // A lone copy in place of a missing database is the task list: a sound one is put back.
    void loneCopyIsRecoveredWhenSound_data() {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<bool>("recovered");
        // "sound" and "notasks" are keywords that the test turns into real databases. Other values
        // are written to the file as they stand.
        QTest::newRow("sound") << QByteArray("sound") << true;
        QTest::newRow("no Tasks table") << QByteArray("notasks") << false;
        QTest::newRow("not a database") << QByteArray("half a compaction") << false;
    }
    void loneCopyIsRecoveredWhenSound() {
        QFETCH(QByteArray, copy);
        QFETCH(bool, recovered);
        TaskFolder folder(false);
        const QString leftover = folder.file("Tasksnew.MDB");
        if (copy == "sound") {
            createTaskDatabase(leftover);
            // Connection and cursor live in this branch alone, so they are closed before the
            // file's bytes are read.
            auto db = Database::open(leftover);
            auto cursor = tasks(*db);
            for (const char* name : {"a", "b", "c"})
                addTaskRecord(*cursor, test::procedure(QString::fromLatin1(name)));
        } else if (copy == "notasks") {
            Database::create(leftover, QStringLiteral("CREATE TABLE Other (x INTEGER)"));
        } else {
            QVERIFY(test::writeFileContents(leftover, copy));
        }
        const QByteArray before = test::fileContents(leftover);
        QCOMPARE(recoverLoneCompaction(folder.path()), recovered);
        if (recovered) {
            // The records are now found under the database's own name and the copy is gone. In the
            // other case no database may appear and the copy must keep its bytes.
            QCOMPARE(folder.names(), QStringList({"a", "b", "c"}));
            QVERIFY(!QFile::exists(leftover));
        } else {
            QVERIFY(!QFile::exists(folder.databasePath()));
            QCOMPARE(test::fileContents(leftover), before);
        }
    }

    // Beside a damaged original, a sound copy is kept for the user rather than overwritten.
    void soundCopyBesideADamagedOriginalIsKept() {
        TaskFolder folder(false);
        // A file full of one letter lacks the SQLite header, so it cannot be opened as a database.
        QVERIFY(test::writeFileContents(folder.databasePath(), QByteArray(4096, 'z')));
        createTaskDatabase(folder.file("Tasksnew.MDB"));
        const QByteArray copy = test::fileContents(folder.file("Tasksnew.MDB"));
        QVERIFY_THROWS_EXCEPTION(DamagedDatabaseError, checkTaskDatabase(folder.path()));
        // Repairing would write to the same copy name and destroy the one good file, so it must
        // refuse. The bytes are compared below to prove it.
        QVERIFY_THROWS_EXCEPTION(StoreError, repairTaskDatabase(folder.path()));
        QCOMPARE(test::fileContents(folder.file("Tasksnew.MDB")), copy);
    }

    // A table holding only some columns of the contract gets the others, with their defaults,
    // and keeps its rows.
    void missingColumnsAreAddedKeepingEveryRow() {
        TaskFolder folder(false);
        // Table and column are deliberately spelled in another case. SQLite ignores case in column
        // names, so a comparison that did not would try to add FREQ beside Freq and fail.
        Database::create(folder.databasePath(),
                         QStringLiteral("CREATE TABLE tasks (ID INTEGER PRIMARY KEY, TASKNAME TEXT, Freq TEXT);"
                                        "INSERT INTO tasks (TASKNAME, Freq) VALUES ('a', 'DA'), ('b', 'MO')"));
        auto db = openDb(folder);
        const QStringList added = completeTasksTable(*db);
        QVERIFY(!added.contains(QStringLiteral("TASKNAME")));
        QVERIFY(!added.contains(QStringLiteral("FREQ")));
        // The number of contract columns this table lacks; it has to change when the contract
        // gains or loses one.
        QCOMPARE(added.size(), 27);
        auto cursor = tasks(*db);
        QCOMPARE(cursor->recordCount(), 2);
        QCOMPARE(textField(*cursor, QStringLiteral("FREQ")), QStringLiteral("DA"));
        QCOMPARE(cursor->value(QStringLiteral("WINDOWSTATE")).toInt(), 1);
        QCOMPARE(cursor->value(QStringLiteral("DISABLED")).toInt(), 0);
        // The comma operator runs moveNext first and then reads, so this is the second row.
        const TaskRecord second = (cursor->moveNext(), readTaskRecord(*cursor));
        QCOMPARE(second.TASKNAME, QStringLiteral("b"));
        // A second run finds nothing to add, so the call can be repeated on a complete table.
        QVERIFY(completeTasksTable(*db).isEmpty());
    }

    void damagedFilesAreDetectedAndNotReplacedByAnUnsoundCopy_data() {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("not a database") << QByteArray("this is not a database at all");
        QTest::newRow("no Tasks table") << QByteArray("notasks");
        QTest::newRow("truncated") << QByteArray("truncate");
    }
    void damagedFilesAreDetectedAndNotReplacedByAnUnsoundCopy() {
        QFETCH(QByteArray, damage);
        TaskFolder folder(false);
        if (damage == "notasks") {
            Database::create(folder.databasePath(), "CREATE TABLE Other (x INTEGER)");
        } else if (damage == "truncate") {
            createTaskDatabase(folder.databasePath());
            QStringList names;
            // 500 names of at least 37 characters make over 18,000 bytes, so the table spreads
            // over several pages.
            for (int i = 0; i < 500; ++i)
                names << QStringLiteral("task %1 with a long name to fill pages").arg(i);
            folder.addNamed(names);
            QFile f(folder.databasePath());
            // Cutting the file in half keeps the header and the first pages. It still looks like a
            // database, and the loss shows only when its size or its pages are checked.
            QVERIFY(f.resize(f.size() / 2));
        } else {
            QFile f(folder.databasePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damage);
        }
        QFile before(folder.databasePath());
        QVERIFY(before.open(QIODevice::ReadOnly));
        // Taken after the damage is done: the failed repair must leave exactly these bytes.
        const QByteArray original = before.readAll();
        before.close();

        QVERIFY_THROWS_EXCEPTION(StoreError, checkTaskDatabase(folder.path()));
        QVERIFY_THROWS_EXCEPTION(StoreError, repairTaskDatabase(folder.path()));
        QFile after(folder.databasePath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), original);
        QVERIFY(!QFile::exists(folder.file("Tasksnew.MDB")));
    }
};

// Creates a QCoreApplication rather than a GUI one, so the tests run without a display.
QTEST_GUILESS_MAIN(TaskStoreTest)
#include "tst_taskstore.moc"
