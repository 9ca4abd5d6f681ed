// The real program in a Wayland session (headless sway with Xwayland, run by an ordinary user,
// with only the session's variables): scheduled macros reach GTK and Qt programs through their
// X11 windows, a native Wayland window through the desktop's RemoteDesktop portal (the real
// xdg-desktop-portal with a recording backend), and every way the portal can fail ends the run
// with a "Task Failed: " line that names the cause, never as a success.

#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include "platform/database.h"
#include "store/taskrecord.h"
#include "taskfixture.h"
#include "waituntil.h"
#include "waylandsession.h"

#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

// ASCII punctuation, accented Latin letters, the euro sign and Omega.
QString corpus()
{
    return QString::fromUtf8("Wayland 42 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ éèàçñøÄÖÜß €Ω");
}

// The corpus in the key syntax.
QString corpusKeys()
{
    QString keys;
    for (const QChar c : corpus()) {
        if (QStringLiteral("+^%~(){}[]").contains(c))
            keys += QLatin1Char('{') + c + QLatin1Char('}');
        else
            keys += c;
    }
    return keys;
}

// What the portal must receive for the corpus and Enter: each keysym pressed, then released.
QStringList corpusKeysyms()
{
    QStringList events;
    const auto key = [&](uint sym) {
        events << QStringLiteral("%1 1").arg(sym, 0, 16) << QStringLiteral("%1 0").arg(sym, 0, 16);
    };
    for (const char32_t c : corpus().toUcs4())
        key(c <= 0xff ? static_cast<uint>(c) : 0x1000000u + static_cast<uint>(c));
    key(0xff0d);
    return events;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

constexpr int kWindowTimeoutMs = 4000;

// One scheduled run of a task named `name` in the session: its log and its LASTRESULT once
// it ended (by an "End Task" or a "Task Failed" line).
struct Run {
    QString log;
    int lastResult = 0;
    // Tickwell's main window was an X window (through Xwayland).
    bool ownWindowOnX11 = false;
};

// The run's macro is `macros`, one step each, with a wait of one second between two steps.
Run runScheduled(WaylandSession& session, const QString& name, const QString& command, const QStringList& settings,
                 const QStringList& macros = {corpusKeys() + QLatin1Char('~')})
{
    TaskFolder folder;
    folder.writeSettings(QStringList{QStringLiteral("Maintenance=0"), QStringLiteral("Interval=1"),
                                     QStringLiteral("Confirm=0")}
                         + settings);
    // Far enough from the end of a minute that the scan meets the task within it.
    if (QTime::currentTime().second() >= 50)
        QThread::sleep(static_cast<unsigned long>(61 - QTime::currentTime().second()));
    const QDateTime now = QDateTime::currentDateTime();
    TaskRecord task = procedure(name, QStringLiteral("DA"), 1);
    task.CMDLINE = command;
    task.NEXTDATE = now.date();
    task.NEXTTIME = QTime(now.time().hour(), now.time().minute());
    task.ISMACRO = true;
    for (qsizetype k = 0; k < macros.size() && k < 5; ++k) {
        task.MACRO[k] = macros[k];
        if (k > 0)
            task.PAUSE[k - 1] = QStringLiteral("1");
    }
    folder.add(task);
    session.giveToUser(folder.path());

    QProcess tickwell;
    session.start(tickwell, {QStringLiteral(TICKWELL_BINARY), QStringLiteral("--home"), folder.path()},
                  {QStringLiteral("TICKWELL_WINDOW_TIMEOUT_MS=%1").arg(kWindowTimeoutMs)});
    const auto stop = qScopeGuard([&] {
        tickwell.kill();
        tickwell.waitForFinished(10000);
    });
    if (!tickwell.waitForStarted(10000))
        return {QStringLiteral("Tickwell did not start: ") + tickwell.errorString(), 0};

    const QString logPath = folder.file("TickLog.log");
    // The run ends within the window wait and the portal's answers, or the test fails.
    waitUntil([&] { return readFile(logPath).contains("Begin Task: "); }, 30000);
    waitUntil([&] {
        const QByteArray log = readFile(logPath);
        return log.contains("End Task:   ") || log.contains("Task Failed: ");
    }, 60000);
    Run run;
    run.log = QString::fromUtf8(readFile(logPath));
    // setpriv and env run Tickwell by exec: the process is Tickwell itself.
    run.ownWindowOnX11 = !session.output({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--pid"),
                                          QString::number(tickwell.processId())})
                              .trimmed()
                              .isEmpty();
    tickwell.kill();
    tickwell.waitForFinished(10000);
    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    run.lastResult = readTaskRecord(*cursor).LASTRESULT;
    return run;
}

std::unique_ptr<WaylandSession> newSession(const WaylandSession::Options& options)
{
    try {
        return std::make_unique<WaylandSession>(options);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return nullptr;
    }
}

} // namespace

class TestWaylandMacros : public QObject {
    Q_OBJECT
private slots:
    void x11ProgramsGetTheCorpus_data();
    void x11ProgramsGetTheCorpus();
    void nativeWindowThroughThePortal_data();
    void nativeWindowThroughThePortal();
    void startedEnvironment_data();
    void startedEnvironment();
    void failureIsNeverSuccess_data();
    void failureIsNeverSuccess();
};

void TestWaylandMacros::x11ProgramsGetTheCorpus_data()
{
    // %1: the file that receives what the program printed on Enter.
    QTest::addColumn<QString>("command");
    QTest::newRow("GTK entry") << QStringLiteral("sh -c \"exec zenity --entry --title GTK > %1\"");
    QTest::newRow("Qt 6 line edit") << QStringLiteral("sh -c \"exec ") + quoted(QStringLiteral(TICKWELL_TOOLS_DIR "/qtlineedit"))
                                           + QStringLiteral(" > %1\"");
}

void TestWaylandMacros::x11ProgramsGetTheCorpus()
{
    QFETCH(QString, command);
    const auto session = newSession({});
    QVERIFY2(session, "the Wayland session did not start");
    const QString received = session->newUserFolder() + QStringLiteral("/received.txt");

    const Run run = runScheduled(*session, QStringLiteral("Typing"), command.arg(quoted(received)), {});

    QVERIFY2(run.log.contains(QStringLiteral("End Task:   Typing at ")), qPrintable(run.log));
    // The program prints what it got once it has read the Enter, a moment after the run ended.
    const QByteArray expected = (corpus() + QLatin1Char('\n')).toUtf8();
    waitUntil([&] { return readFile(received).size() >= expected.size(); }, 10000);
    QThread::msleep(50);
    if (readFile(received) != expected)
        qWarning("activity log: %s\nportal: %s", qPrintable(run.log),
                 qPrintable(session->portalRecord().join(QLatin1Char('\n'))));
    QCOMPARE(QString::fromUtf8(readFile(received)), corpus() + QLatin1Char('\n'));
    QCOMPARE(run.lastResult, 1);
    // The program had an X window: the portal was never asked.
    QVERIFY2(session->portalRecord().isEmpty(), qPrintable(session->portalRecord().join(QLatin1Char('\n'))));
}

void TestWaylandMacros::nativeWindowThroughThePortal_data()
{
    QTest::addColumn<QString>("appactivate");
    QTest::newRow("Appactivate 1") << "Appactivate=1";
    QTest::newRow("Appactivate 0") << "Appactivate=0";
}

void TestWaylandMacros::nativeWindowThroughThePortal()
{
    QFETCH(QString, appactivate);
    const auto session = newSession({});
    QVERIFY2(session, "the Wayland session did not start");

    // The task's own assignment wins over the variables that ask for X11. Two steps: the
    // session stays open across the wait.
    const Run run = runScheduled(*session, QStringLiteral("Native"),
                                 QStringLiteral("env GDK_BACKEND=wayland zenity --entry --title Native"), {appactivate},
                                 {corpusKeys(), QStringLiteral("~")});

    QVERIFY2(run.log.contains(QStringLiteral("End Task:   Native at ")), qPrintable(run.log));
    // Tickwell's own window is an X window, though the session is Wayland and Qt has its
    // Wayland platform here.
    QVERIFY(run.ownWindowOnX11);
    QVERIFY(!run.log.contains(QStringLiteral("Task Failed")));
    QCOMPARE(run.lastResult, 1);
    QCOMPARE(session->portalKeys(), corpusKeysyms());
    const QStringList record = session->portalRecord();
    QCOMPARE(record.filter(QStringLiteral("CreateSession")).size(), 1);
    QCOMPARE(record.mid(0, 3), (QStringList{QStringLiteral("CreateSession"),
                                            QStringLiteral("SelectDevices types=1 persist_mode=-"),
                                            QStringLiteral("Start parent=")}));
    // The session is closed at the end of the run.
    QVERIFY2(waitUntil([&] { return session->portalRecord().constLast() == QLatin1String("Close"); }, 5000),
             qPrintable(session->portalRecord().constLast()));
}

void TestWaylandMacros::startedEnvironment_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("x11Variables");
    QTest::newRow("StartUnderX11 1") << "StartUnderX11=1" << true;
    QTest::newRow("StartUnderX11 0: nothing of Tickwell's own choice leaks") << "StartUnderX11=0" << false;
}

void TestWaylandMacros::startedEnvironment()
{
    QFETCH(QString, setting);
    QFETCH(bool, x11Variables);
    const auto session = newSession({});
    QVERIFY2(session, "the Wayland session did not start");
    const QString file = session->newUserFolder() + QStringLiteral("/env.txt");

    runScheduled(*session, QStringLiteral("Environment"), QStringLiteral("sh -c \"env > %1\"").arg(quoted(file)),
                 {setting});

    const QStringList env = QString::fromUtf8(readFile(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(env.contains(QStringLiteral("QT_QPA_PLATFORM=xcb")), x11Variables);
    QCOMPARE(env.contains(QStringLiteral("GDK_BACKEND=x11")), x11Variables);
    QCOMPARE(env.filter(QStringLiteral("QT_QPA_PLATFORM")).size(), x11Variables ? 1 : 0);
    QVERIFY(env.contains(QStringLiteral("XDG_SESSION_TYPE=wayland")));
}

void TestWaylandMacros::failureIsNeverSuccess_data()
{
    using Portal = WaylandSession::Portal;
    QTest::addColumn<int>("portal");
    QTest::addColumn<int>("closeAfterKeys");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no portal") << int(Portal::None) << -1 << QStringList() << "no desktop portal is running";
    QTest::newRow("no RemoteDesktop portal")
        << int(Portal::NoBackend) << -1 << QStringList() << "offers no remote keyboard";
    QTest::newRow("consent refused") << int(Portal::Refusing) << -1 << QStringList()
                                     << "the desktop refused keyboard access";
    QTest::newRow("consent cancelled") << int(Portal::Cancelled) << -1 << QStringList()
                                       << "keyboard access was cancelled";
    QTest::newRow("session closed mid-macro")
        << int(Portal::Granting) << 7 << QStringList() << "closed the keyboard session while the macro was typed";
    QTest::newRow("WaylandPortal 0, Appactivate 0")
        << int(Portal::Granting) << -1 << QStringList{QStringLiteral("WaylandPortal=0"), QStringLiteral("Appactivate=0")}
        << "setting WaylandPortal";
}

void TestWaylandMacros::failureIsNeverSuccess()
{
    QFETCH(int, portal);
    QFETCH(int, closeAfterKeys);
    QFETCH(QStringList, settings);
    QFETCH(QString, cause);
    WaylandSession::Options options;
    options.portal = static_cast<WaylandSession::Portal>(portal);
    options.closeAfterKeys = closeAfterKeys;
    const auto session = newSession(options);
    QVERIFY2(session, "the Wayland session did not start");

    const QString name = QStringLiteral("Native 'quoted' task");
    const Run run = runScheduled(*session, name, QStringLiteral("env GDK_BACKEND=wayland zenity --entry"), settings);

    QVERIFY2(!run.log.contains(QStringLiteral("End Task")), qPrintable(run.log));
    const QStringList failures = run.log.split(QStringLiteral("\r\n")).filter(QStringLiteral("Task Failed: "));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0].startsWith(QStringLiteral("Task Failed: ") + name + QStringLiteral(" at ")), qPrintable(failures[0]));
    QVERIFY2(failures[0].contains(QStringLiteral("Wayland")), qPrintable(failures[0]));
    QVERIFY2(failures[0].contains(cause), qPrintable(failures[0]));
    QCOMPARE(run.lastResult, kResultPending);
    if (settings.contains(QStringLiteral("WaylandPortal=0")))
        QVERIFY(session->portalRecord().isEmpty());
}

QTEST_GUILESS_MAIN(TestWaylandMacros)
#include "tst_waylandmacros.moc"
