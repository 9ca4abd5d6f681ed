// The real program types a scheduled macro into programs of four toolkits: xterm, GTK 3
// (zenity), Tk and Qt 6, each started by the task and printing what it received on Enter. The
// layout corpus arrives byte for byte under the us and de layouts, with openbox managing the
// windows as on a desktop. Tk sets no _NET_WM_PID, so its window is found through the X
// server's client ids.

// Qt before Xlib, whose macros (Bool, Status, None) clash with Qt's names.
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <memory>

#include "platform/database.h"
#include "runningprogram.h"
#include "store/taskrecord.h"
#include "taskfixture.h"
#include "xserver.h"
#include "../x11/x11testing.h"

using namespace tw;
using namespace tw::test;

class TestScheduledTyping : public QObject {
    Q_OBJECT
private slots:
    void corpusArrives_data();
    void corpusArrives();
};

void TestScheduledTyping::corpusArrives_data()
{
    // %1: the file that receives what the program printed. Every program runs in a UTF-8
    // locale; Tickwell itself runs in the C locale.
    const QString tools = QStringLiteral(TICKWELL_TOOLS_DIR);
    const QString utf8 = QStringLiteral("exec env LC_ALL=C.UTF-8 ");
    const std::pair<const char*, QString> programs[] = {
        {"xterm", QStringLiteral("env LC_ALL=C.UTF-8 xterm -u8 -e sh -c \"stty -echo; exec cat > '%1'\"")},
        {"GTK", QStringLiteral("sh -c \"") + utf8 + QStringLiteral("zenity --entry --title GTK > '%1'\"")},
        {"Tk", QStringLiteral("sh -c \"") + utf8 + QStringLiteral("/usr/bin/python3 '") + tools
                   + QStringLiteral("/tkentry.py' > '%1'\"")},
        {"Qt", QStringLiteral("sh -c \"") + utf8 + QStringLiteral("'") + tools
                   + QStringLiteral("/qtlineedit' > '%1'\"")},
    };
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("command");
    for (const char* layout : {"us", "de"}) {
        for (const auto& [name, command] : programs) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(layout))))
                << QString::fromLatin1(layout) << command;
        }
    }
}

void TestScheduledTyping::corpusArrives()
{
    QFETCH(QString, layout);
    QFETCH(QString, command);
    // A server per row: the started programs end with it.
    std::unique_ptr<XServer> x;
    try {
        XServer::Options options;
        options.windowManager = true;
        options.layout = layout;
        x = std::make_unique<XServer>(options);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    TaskFolder folder;
    folder.writeSettings({"Maintenance=0", "Interval=1", "RetroScan=0", "Confirm=0", "Appactivate=1"});

    // Far enough from the end of a minute that the scan meets the task within it.
    if (QTime::currentTime().second() >= 45)
        QThread::sleep(static_cast<unsigned long>(61 - QTime::currentTime().second()));
    const QDateTime now = QDateTime::currentDateTime();
    const QString received = folder.file("received.txt");
    TaskRecord task = procedure(QStringLiteral("Typing"), QStringLiteral("DA"), 1);
    task.CMDLINE = command.arg(received);
    task.NEXTDATE = now.date();
    task.NEXTTIME = QTime(now.time().hour(), now.time().minute());
    task.ISMACRO = true;
    task.MACRO[0] = keySyntaxFor(layoutCorpus()) + QLatin1Char('~');
    folder.add(task);

    // No input method between the keys and the programs that the task starts.
    qputenv("XMODIFIERS", "@im=none");
    QProcess program;
    QVERIFY2(startProgram(program, folder.path(), x->display()), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });

    const QByteArray expected = layoutCorpus().toUtf8() + '\n';
    const QByteArray got = waitForBytes(received, expected.size(), 30000);
    const QString log = folder.file("TickLog.log");
    if (got != expected)
        qWarning("activity log: %s", readFile(log).constData());
    QCOMPARE(QString::fromUtf8(got), QString::fromUtf8(expected));
    QCOMPARE(got, expected);

    // The run ended as a success: both log lines, the result recorded.
    QVERIFY(waitUntil([&] { return readFile(log).count("\r\n") >= 2; }, 15000));
    QVERIFY2(readFile(log).contains("End Task:   Typing at "), readFile(log).constData());
    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    QCOMPARE(readTaskRecord(*cursor).LASTRESULT, 1);
}

QTEST_GUILESS_MAIN(TestScheduledTyping)
#include "tst_scheduled_typing.moc"
