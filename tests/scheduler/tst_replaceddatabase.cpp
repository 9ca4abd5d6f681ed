// A task list replaced while the program runs (restored from a backup, copied in from another
// machine): the next scan runs the new file's tasks, the main list shows them, and an open
// properties dialog saves into the new file, on the task of its name, never into the old one.

#include "schedulerfixture.h"

#include "ui_Form2.h"

#include "editing/Form2.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

const QDate kToday(2026, 12, 21);

TaskRecord task(const QString& name, const QString& command, const QDate& date = kToday) {
    TaskRecord r = procedure(name);
    r.CMDLINE = command;
    r.NEXTDATE = date;
    return r;
}

// Writes a task list holding `records` beside the database and renames it into its place.
void replaceDatabase(const TaskFolder& folder, const QList<TaskRecord>& records) {
    const QString fresh = folder.file("restored.mdb");
    createTaskDatabase(fresh);
    {
        auto db = Database::open(fresh);
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        for (const TaskRecord& r : records)
            addTaskRecord(*cursor, r);
    }
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(folder.databasePath()).constData()) == 0);
}

QStringList listed(SchedulerFixture& f) {
    QStringList names;
    for (int i = 0; i < f.c().dblName->model()->rowCount(); ++i)
        names << f.c().dblName->model()->index(i, 0).data().toString();
    return names;
}

TaskRecord storedIn(const QString& path, const QString& name) {
    auto db = Database::open(path);
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
        if (textField(*cursor, field::TASKNAME) == name)
            return readTaskRecord(*cursor);
    qFatal("no such task");
}

} // namespace

class TestReplacedDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void nextScanUsesTheNewFile() {
        SchedulerFixture f({task("Backup", "/bin/old-backup"), task("Other", "/bin/old-other", kToday.addDays(1))});
        // The old file stays reachable under another name, to see that nothing writes it.
        const QString old = f.folder.file("old.mdb");
        QCOMPARE(::link(QFile::encodeName(f.folder.databasePath()).constData(), QFile::encodeName(old).constData()), 0);

        f.state->SelectedTaskName = QStringLiteral("Other");
        Form2& properties = f.windows->get<Form2>();
        properties.LoadForm2();
        properties.show();
        QCOMPARE(properties.controls().txtCmdLine->text(), QStringLiteral("/bin/old-other"));

        replaceDatabase(f.folder, {task("Fresh", "/bin/fresh"), task("Other", "/bin/new-other", kToday.addDays(2)),
                                   task("Third", "/bin/third", kToday.addDays(3))});
        f.at(QTime(10, 30, 5));
        f.tick();

        QCOMPARE(f.programs.commandLines(), QStringList({"/bin/fresh"}));
        QCOMPARE(storedTask(f.folder, "Fresh").NEXTDATE, kToday.addDays(1));
        QCOMPARE(listed(f), QStringList({"Fresh", "Other", "Third"}));
        QCOMPARE(textField(*f.state->PropsCursor, field::TASKNAME), QStringLiteral("Other"));

        // The dialog, still showing what it loaded, saves into the new file's task of its name.
        properties.controls().txtCmdLine->setText(QStringLiteral("/bin/edited"));
        QTest::mouseClick(properties.controls().cmdOK, Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 0);
        QCOMPARE(storedTask(f.folder, "Other").CMDLINE, QStringLiteral("/bin/edited"));
        QCOMPARE(storedTask(f.folder, "Third").CMDLINE, QStringLiteral("/bin/third"));
        QCOMPARE(storedIn(old, "Other").CMDLINE, QStringLiteral("/bin/old-other"));
        QCOMPARE(storedIn(old, "Backup").NEXTDATE, kToday);
    }

    // A dialog on a task the new file lacks stands on no record: saving changes no task.
    void dialogOnATaskTheNewFileLacksSavesNothing() {
        SchedulerFixture f({task("Gone", "/bin/gone", kToday.addDays(1))});
        f.state->SelectedTaskName = QStringLiteral("Gone");
        Form2& properties = f.windows->get<Form2>();
        properties.LoadForm2();
        properties.show();
        replaceDatabase(f.folder, {task("Kept", "/bin/kept", kToday.addDays(1))});
        f.tick();
        QVERIFY(f.state->PropsCursor->eof());
        properties.controls().txtCmdLine->setText(QStringLiteral("/bin/edited"));
        QTest::mouseClick(properties.controls().cmdOK, Qt::LeftButton);
        QCOMPARE(f.folder.names(), QStringList({"Kept"}));
        QCOMPARE(storedTask(f.folder, "Kept").CMDLINE, QStringLiteral("/bin/kept"));
    }

    // While a record operation holds the cursors, the new file waits for the next scan.
    void busyRecordWaitsForTheNextScan() {
        SchedulerFixture f({task("Backup", "/bin/old-backup", kToday.addDays(1))});
        replaceDatabase(f.folder, {task("Fresh", "/bin/fresh")});
        f.at(QTime(10, 30, 5));
        f.state->RecordBusy = true;
        QVERIFY(!f.state->reopenIfReplaced());
        f.state->RecordBusy = false;
        f.tick();
        QCOMPARE(f.programs.commandLines(), QStringList({"/bin/fresh"}));
    }
};

QTEST_MAIN(TestReplacedDatabase)
#include "tst_replaceddatabase.moc"
