// The activity log: the four line forms, CR LF endings, appending to a file that may not
// exist yet, the failure line kept on one line, and a line that cannot be written.

#include "schedulerfixture.h"

#include "scheduler/activitylog.h"

#include <QDir>

using namespace tw;
using namespace tw::test;

class TestActivityLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void lineForms_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("line");
        const QString manual = QStringLiteral("[MANUAL LAUNCH] ");
        QTest::newRow("begin") << int(LogEvent::Begin) << QString() << "Begin Task: Backup at 12/21/96, 10:30:00 AM";
        QTest::newRow("end") << int(LogEvent::End) << QString() << "End Task:   Backup at 12/21/96, 10:30:00 AM";
        QTest::newRow("manual begin") << int(LogEvent::Begin) << manual
                                      << "[MANUAL LAUNCH] Begin Task: Backup at 12/21/96, 10:30:00 AM";
        QTest::newRow("manual end") << int(LogEvent::End) << manual
                                    << "[MANUAL LAUNCH] End Task:   Backup at 12/21/96, 10:30:00 AM";
    }
    void lineForms() {
        QFETCH(int, event);
        QFETCH(QString, prefix);
        QFETCH(QString, line);
        QCOMPARE(activityLogLine(static_cast<LogEvent>(event), prefix, QStringLiteral("Backup"),
                                 QDateTime(QDate(1996, 12, 21), QTime(10, 30))),
                 line);
    }

    void appendsLinesWithCrLf() {
        TaskFolder folder;
        SettableClock clock(QDateTime(QDate(2026, 1, 2), QTime(23, 59, 58)));
        ProgramState state(folder.path(), Seams{nullptr, &clock, nullptr, nullptr});
        QFile log(folder.file("TickLog.log"));
        QVERIFY(!log.exists());
        writeActivityLog(state, LogEvent::Begin, QString(), QStringLiteral("A"));
        clock.advanceSeconds(3);
        writeActivityLog(state, LogEvent::End, QString(), QStringLiteral("A"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(),
                 QByteArray("Begin Task: A at 1/2/26, 11:59:58 PM\r\nEnd Task:   A at 1/3/26, 12:00:01 AM\r\n"));
    }

    void failureLineStaysOneLine() {
        TaskFolder folder;
        SettableClock clock(QDateTime(QDate(2026, 1, 2), QTime(9, 5)));
        ProgramState state(folder.path(), Seams{nullptr, &clock, nullptr, nullptr});
        writeFailureLog(state, QStringLiteral("Two\nLines"), QStringLiteral("lost\r\nthe focus\x1b"));
        QFile log(folder.file("TickLog.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(),
                 QByteArray("Task Failed: Two\\x0aLines at 1/2/26, 9:05:00 AM: lost\\x0d\\x0athe focus\\x1b\r\n"));
    }

    void unwritableLineThrows() {
        TaskFolder folder;
        SettableClock clock;
        ProgramState state(folder.path(), Seams{nullptr, &clock, nullptr, nullptr});
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("TickLog.log")));
        QVERIFY_THROWS_EXCEPTION(LogWriteError, writeActivityLog(state, LogEvent::Begin, QString(), QStringLiteral("A")));
    }
};

QTEST_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
