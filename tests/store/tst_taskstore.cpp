// The task store: cursors on three connections, field access by name, editing and compaction.

#include "platform/database.h"
#include "platform/errors.h"
#include "store/compaction.h"
#include "store/taskrecord.h"
#include "taskfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace tw;
using tw::test::TaskFolder;

namespace {
std::unique_ptr<Database> openDb(const TaskFolder& folder) { return Database::open(folder.databasePath()); }
std::unique_ptr<TableCursor> tasks(Database& db) { return db.openTable(QStringLiteral("Tasks")); }
} // namespace

class TaskStoreTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseIsEmptyAndPrivate() {
        TaskFolder folder;
        QFileInfo info(folder.databasePath());
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QCOMPARE(cursor->recordCount(), 0);
        QVERIFY(cursor->bof());
        QVERIFY(cursor->eof());
    }

    void walksInInsertionOrderBothWays() {
        TaskFolder folder;
        folder.addNamed({"b", "a", "c"});
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QStringList forward;
        for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
            forward << cursor->value("TASKNAME").toString();
        QCOMPARE(forward, QStringList({"b", "a", "c"}));
        QStringList backward;
        for (cursor->moveLast(); !cursor->bof(); cursor->movePrevious())
            backward << cursor->value("TASKNAME").toString();
        QCOMPARE(backward, QStringList({"c", "a", "b"}));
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
        r.PAUSE[1] = "7";
        folder.add(r);
        auto db = openDb(folder);
        auto cursor = db->openTable("tasks");
        QCOMPARE(cursor->value(fieldName).toString(), QStringLiteral("7"));
        cursor->edit();
        cursor->setValue(fieldName.toLower(), "9");
        cursor->update();
        QCOMPARE(cursor->value("PAUSE2").toString(), QStringLiteral("9"));
    }

    void readingWithoutCurrentRecordIsAnError() {
        TaskFolder folder;
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("TASKNAME"));
        folder.addNamed({"one"});
        cursor->refresh();
        cursor->moveNext();
        QVERIFY(cursor->eof());
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("TASKNAME"));
        cursor->moveFirst();
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("NOSUCHFIELD"));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->openTable("Missing"));
    }

    void storedFormsAreTheContract() {
        TaskFolder folder;
        folder.add(test::procedure("x"));
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        QCOMPARE(cursor->value("NEXTDATE").toString(), QStringLiteral("2026-12-21"));
        QCOMPARE(cursor->value("NEXTTIME").toString(), QStringLiteral("10:30:00"));
        QCOMPARE(cursor->value("NEXTDATE").toDate(), QDate(2026, 12, 21));
        QCOMPARE(cursor->value("WINDOWSTATE").toInt(), 1);  // the table's default
        QCOMPARE(cursor->value("DISABLED").toInt(), 0);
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
            scan->moveFirst();
            scan->edit();
            scan->setValue("INTERVAL", round);
            scan->update();
            props->refresh();
            QCOMPARE(props->value("INTERVAL").toInt(), round);
            props->moveNext();
            props->edit();
            props->setValue("DETAIL", QString::number(round));
            list->refresh();
            props->update();
            list->refresh();
            list->moveNext();
            QCOMPARE(list->value("DETAIL").toString(), QString::number(round));
        }
        list->addNew();
        list->setValue("TASKNAME", "c");
        list->update();
        scan->refresh();
        QCOMPARE(scan->recordCount(), 3);
        props->moveFirst();
        props->deleteRecord();
        scan->refresh();
        QCOMPARE(scan->value("TASKNAME").toString(), QStringLiteral("b"));
    }

    void editOfARecordDeletedElsewhereFails() {
        TaskFolder folder;
        folder.addNamed({"a"});
        auto db1 = openDb(folder), db2 = openDb(folder);
        auto c1 = tasks(*db1), c2 = tasks(*db2);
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
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("changed"));
        cursor->cancelUpdate();
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("b"));
        cursor->addNew();
        cursor->setValue("TASKNAME", "new");
        cursor->update();
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("b"));
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->setValue("TASKNAME", "not editing"));
        QCOMPARE(folder.names(), QStringList({"a", "b", "new"}));
    }

    void deleteLeavesNoCurrentRecordUntilMove() {
        TaskFolder folder;
        folder.addNamed({"a", "b", "c"});
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        cursor->moveNext();
        cursor->deleteRecord();
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor->value("TASKNAME"));
        cursor->moveNext();
        QCOMPARE(cursor->value("TASKNAME").toString(), QStringLiteral("c"));
        QCOMPARE(folder.names(), QStringList({"a", "c"}));
    }

    // Text from a record is bound, never part of the SQL.
    void valuesAreNeverSql_data() {
        QTest::addColumn<QString>("name");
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
        cursor->edit();
        cursor->setValue("DETAIL", name);
        cursor->update();
        QCOMPARE(folder.names(), QStringList({name}));
    }

    void walkOverManyRecordsCrossesBlocks() {
        TaskFolder folder;
        QStringList names;
        for (int i = 0; i < 1300; ++i)
            names << QString::number(i);
        folder.addNamed(names);
        auto db = openDb(folder);
        auto cursor = tasks(*db);
        int i = 0;
        for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext(), ++i)
            QCOMPARE(cursor->value("TASKNAME").toString(), QString::number(i));
        QCOMPARE(i, 1300);
    }

    void compactionKeepsEveryRecordInOrder() {
        TaskFolder folder;
        folder.addNamed({"one", "two", "three", "four"});
        {
            auto db = openDb(folder);
            auto cursor = tasks(*db);
            cursor->moveNext();
            cursor->deleteRecord();
        }
        compactTaskDatabase(folder.path());
        QCOMPARE(folder.names(), QStringList({"one", "three", "four"}));
        QVERIFY(!QFile::exists(folder.file("Tasksnew.MDB")));
        folder.addNamed({"five"});
        QCOMPARE(folder.names(), QStringList({"one", "three", "four", "five"}));
    }

    void failedCompactionLeavesTheOriginal() {
        TaskFolder folder;
        folder.addNamed({"one"});
        QFile leftover(folder.file("Tasksnew.MDB"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("partial");
        leftover.close();
        QVERIFY_THROWS_EXCEPTION(StoreError, compactTaskDatabase(folder.path()));
        QCOMPARE(folder.names(), QStringList({"one"}));
        QVERIFY(discardLeftoverCompaction(folder.path()));
        compactTaskDatabase(folder.path());
        QCOMPARE(folder.names(), QStringList({"one"}));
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
            for (int i = 0; i < 500; ++i)
                names << QStringLiteral("task %1 with a long name to fill pages").arg(i);
            folder.addNamed(names);
            QFile f(folder.databasePath());
            QVERIFY(f.resize(f.size() / 2));
        } else {
            QFile f(folder.databasePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damage);
        }
        QFile before(folder.databasePath());
        QVERIFY(before.open(QIODevice::ReadOnly));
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

QTEST_GUILESS_MAIN(TaskStoreTest)
#include "tst_taskstore.moc"
