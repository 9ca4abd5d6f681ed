// The next task due, as the tray names it: the earliest next date and time from the current
// minute on, among the tasks the scan would still run.

#include "taskfixture.h"

#include "platform/database.h"
#include "scheduler/nextdue.h"
#include "store/taskrecord.h"

#include <QtTest>

using namespace tw;
using namespace tw::test;

namespace {

const QDateTime kNow(QDate(2026, 12, 21), QTime(10, 30, 40));

struct Task {
    QString name;
    QDate date;
    QTime time;
    bool disabled = false;
    QString freq = QStringLiteral("DA");
    int lastResult = kResultPending;
};

} // namespace

Q_DECLARE_METATYPE(QList<Task>)

class TestNextDue : public QObject {
    Q_OBJECT
private slots:
    void nextDueTask_data() {
        QTest::addColumn<QList<Task>>("tasks");
        QTest::addColumn<QString>("expected");  // empty: none
        const QDate today = kNow.date();
        QTest::newRow("empty table") << QList<Task>{} << "";
        QTest::newRow("earliest wins")
            << QList<Task>{{"late", today.addDays(2), QTime(8, 0)}, {"soon", today, QTime(11, 0)},
                           {"tomorrow", today.addDays(1), QTime(7, 0)}}
            << "soon";
        QTest::newRow("the current minute still counts")
            << QList<Task>{{"later", today, QTime(12, 0)}, {"now", today, QTime(10, 30)}} << "now";
        QTest::newRow("a passed minute is missed, not due")
            << QList<Task>{{"passed", today, QTime(10, 29)}, {"yesterday", today.addDays(-1), QTime(23, 0)},
                           {"next", today.addDays(1), QTime(9, 0)}}
            << "next";
        QTest::newRow("disabled tasks do not count")
            << QList<Task>{{"off", today, QTime(11, 0), true}, {"on", today, QTime(12, 0)}} << "on";
        QTest::newRow("a spent once-only task does not count")
            << QList<Task>{{"spent", today, QTime(11, 0), false, "ON", 0},
                           {"pending once", today, QTime(11, 30), false, "ON", kResultPending}}
            << "pending once";
        QTest::newRow("the first in table order among equals")
            << QList<Task>{{"first", today, QTime(11, 0)}, {"second", today, QTime(11, 0, 0)}} << "first";
        QTest::newRow("seconds do not decide within a minute")
            << QList<Task>{{"first", today, QTime(11, 0, 30)}, {"second", today, QTime(11, 0, 0)}} << "first";
        QTest::newRow("nothing to come") << QList<Task>{{"passed", today, QTime(9, 0)}} << "";
    }
    void nextDueTask() {
        QFETCH(QList<Task>, tasks);
        QFETCH(QString, expected);
        TaskFolder folder;
        for (const Task& t : tasks) {
            TaskRecord r = procedure(t.name, t.freq);
            r.NEXTDATE = t.date;
            r.NEXTTIME = t.time;
            r.DISABLED = t.disabled;
            r.LASTRESULT = t.lastResult;
            folder.add(r);
        }
        auto db = Database::open(folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        const std::optional<UpcomingTask> next = tw::nextDueTask(*cursor, kNow);
        QCOMPARE(next ? next->name : QString(), expected);
        if (next) {
            const Task& t = *std::find_if(tasks.begin(), tasks.end(), [&](const Task& x) { return x.name == expected; });
            QCOMPARE(next->date, t.date);
            QCOMPARE(next->time, t.time);
        }
    }

    // A record whose date or time is no date or time is passed over.
    void unusableDatesArePassedOver() {
        TaskFolder folder;
        folder.add(procedure(QStringLiteral("good")));
        auto db = Database::open(folder.databasePath());
        {
            auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
            TaskRecord r = procedure(QStringLiteral("broken"));
            addTaskRecord(*cursor, r);
            cursor->moveLast();
            cursor->edit();
            cursor->setValue(QString::fromLatin1(field::NEXTDATE), QStringLiteral("soon"));
            cursor->update();
            cursor->moveFirst();
            cursor->edit();
            cursor->setValue(QString::fromLatin1(field::NEXTDATE), kNow.date().addDays(1));
            cursor->setValue(QString::fromLatin1(field::NEXTTIME), QTime(9, 0));
            cursor->update();
        }
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        const std::optional<UpcomingTask> next = tw::nextDueTask(*cursor, kNow);
        QVERIFY(next);
        QCOMPARE(next->name, QStringLiteral("good"));
    }
};

QTEST_GUILESS_MAIN(TestNextDue)
#include "tst_nextdue.moc"
