// The activity log: the four line forms, CR LF endings, appending to a file that may not
// exist yet, a log that cannot be written or is a symbolic link, and control characters in
// logged text.

#include "schedulerfixture.h"

#include "scheduler/activitylog.h"

#include "filecontents.h"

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

    // A log that cannot be written drops the line and tells the user once, whatever follows.
    void unwritableLogIsToldOnce() {
        TaskFolder folder;
        SettableClock clock;
        RecordingDialogs dialogs;
        ProgramState state(folder.path(), Seams{&dialogs, &clock, nullptr, nullptr});
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("TickLog.log")));
        QVERIFY(!writeActivityLog(state, LogEvent::Begin, QString(), QStringLiteral("A")));
        QVERIFY(!writeActivityLog(state, LogEvent::End, QString(), QStringLiteral("A")));
        QVERIFY(!writeLogNote(state, QStringLiteral("note")));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, logUnwritableMessage(folder.file("TickLog.log"), "Is a directory"));
        QCOMPARE(dialogs.messages[0].flags, int(MbIconExclamation));
    }

    // A symbolic link at TickLog.log, dangling or not, is not written through: its target stays
    // as it was (or missing), and the user learns why.
    void symbolicLinkIsNotWrittenThrough_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to a file") << true;
        QTest::newRow("dangling") << false;
    }
    void symbolicLinkIsNotWrittenThrough() {
        QFETCH(bool, targetExists);
        TaskFolder folder;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("victim"));
        if (targetExists)
            QVERIFY(writeFileContents(target, "keep me\n"));
        QVERIFY(QFile::link(target, folder.file("TickLog.log")));
        SettableClock clock;
        RecordingDialogs dialogs;
        ProgramState state(folder.path(), Seams{&dialogs, &clock, nullptr, nullptr});
        QVERIFY(!writeActivityLog(state, LogEvent::Begin, QString(), QStringLiteral("A")));
        QCOMPARE(QFile::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(fileContents(target), QByteArray("keep me\n"));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.contains(QLatin1String("symbolic link")));
    }

    // However a name is made, one event is one line of the log.
    void controlCharactersAreEscaped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("CR LF forging a line")
            << QStringLiteral("A at 1/1/26, 1:00:00 AM\r\nEnd Task:   B") << QByteArray("A at 1/1/26, 1:00:00 AM\\r\\nEnd Task:   B");
        QTest::newRow("escape sequence") << QStringLiteral("A\x1b[2J") << QByteArray("A\\x1b[2J");
        QTest::newRow("tab, NUL, DEL") << QStringLiteral("a\tb") + QChar(0) + QLatin1Char('c') + QChar(0x7f) << QByteArray("a\\tb\\x00c\\x7f");
        QTest::newRow("next line, line separator") << QStringLiteral("a") + QChar(0x85) + QLatin1Char('b') + QChar(0x2028) + QLatin1Char('c')
                                                  << QByteArray("a\\x85b\\u2028c");
        QTest::newRow("plain text and backslashes stay") << QString::fromUtf16(u"C:\\ \u00dcber \\n")
                                                        << QByteArray("C:\\ \xc3\x9c" "ber \\n");
    }
    void controlCharactersAreEscaped() {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        TaskFolder folder;
        SettableClock clock(QDateTime(QDate(1996, 12, 21), QTime(10, 30)));
        ProgramState state(folder.path(), Seams{nullptr, &clock, nullptr, nullptr});
        QVERIFY(writeActivityLog(state, LogEvent::Begin, QString(), name));
        QCOMPARE(fileContents(folder.file("TickLog.log")),
                 QByteArray("Begin Task: ") + written + " at 12/21/96, 10:30:00 AM\r\n");
    }
};

QTEST_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
