// The real program under a window manager, used with the keyboard alone: New, Reminder, a
// subject and OK schedule a reminder for the current minute; it appears above the other
// windows and stays there when another window is activated, is snoozed by 5 minutes, and its
// record holds the snoozed time.

#include "runningprogram.h"
#include "taskfixture.h"
#include "xserver.h"

#include "platform/database.h"
#include "store/taskrecord.h"

#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <QtTest>

// Last: it brings in Xlib, whose macros clash with Qt headers.
#include "../x11/x11testing.h"

using namespace tw;
using namespace tw::test;

namespace {

// The managed windows from bottom to top, as the window manager stacks them, in decimal.
QStringList stacking() {
    const QString line = runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    QStringList ids;
    if (hash < 0)
        return ids;
    for (const QString& hex : line.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(hex.trimmed().toULongLong(nullptr, 16));
    return ids;
}

QString windowState(const QString& id) {
    return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
}

QString activeWindow() { return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}); }

void key(const QString& keys) { runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), keys}); }

} // namespace

class TestReminderSnooze : public QObject {
    Q_OBJECT
private slots:
    void reminderAppearsOnTopAndIsSnoozedByKeyboard();
};

void TestReminderSnooze::reminderAppearsOnTopAndIsSnoozedByKeyboard() {
    XServer::Options options;
    options.windowManager = true;
    XServer x(options);
    TaskFolder folder;
    folder.writeSettings({"Maintenance=0", "Interval=1", "RetroScan=0", "Confirm=0", "Sound=None"});

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    // Another program's window, to stay above.
    QProcess other;
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("Other window")});
    QVERIFY2(other.waitForStarted(10000), qPrintable(other.errorString()));
    const auto stopOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(10000);
    });
    QVERIFY(waitUntil([] { return windowsTitled(QStringLiteral("Other window")).size() == 1; }, 15000));
    const QString otherId = windowsTitled(QStringLiteral("Other window")).first();

    QProcess program;
    env.insert(QStringLiteral("TICKWELL_HOME"), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TICKWELL_BINARY), QStringList());
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });

    // One search gives the window: start-up may close its progress window between two.
    QString mainId;
    QVERIFY2(waitUntil(
                 [&] {
                     const QStringList found = windowsTitled(QStringLiteral("Tickwell"));
                     mainId = found.size() == 1 ? found.first() : QString();
                     return !mainId.isEmpty();
                 },
                 30000),
             "the main window did not appear");
    QVERIFY(waitUntil([&] { return activeWindow() == mainId; }, 10000));

    // Far enough from the end of a minute that the scan meets the reminder within it.
    if (QTime::currentTime().second() >= 40)
        QThread::sleep(static_cast<unsigned long>(61 - QTime::currentTime().second()));
    const QDateTime due = QDateTime::currentDateTime();
    // New..., Reminder...; the setup opens on today and now with the focus on the subject.
    key(QStringLiteral("alt+n"));
    QThread::msleep(500);
    key(QStringLiteral("r"));
    QVERIFY2(waitUntil([] { return windowsTitled(QStringLiteral("Schedule a Reminder Message")).size() == 1; }, 10000),
             "the reminder setup did not open");
    const QString setupId = windowsTitled(QStringLiteral("Schedule a Reminder Message")).first();
    QVERIFY(waitUntil([&] { return activeWindow() == setupId; }, 5000));
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                    QStringLiteral("E2E dentist")});
    key(QStringLiteral("Return"));

    QVERIFY2(waitUntil([] { return windowsTitled(QStringLiteral("Reminder Message")).size() == 1; }, 30000),
             "the reminder did not appear");
    const QString reminderId = windowsTitled(QStringLiteral("Reminder Message")).first();
    QVERIFY(waitUntil([&] { return windowState(reminderId).contains(QLatin1String("_NET_WM_STATE_ABOVE")); }, 5000));
    QVERIFY(waitUntil([&] { return stacking().value(stacking().size() - 1) == reminderId; }, 5000));

    // The user turns to the other window: the reminder stays above it.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherId});
    QVERIFY(waitUntil([&] { return activeWindow() == otherId; }, 5000));
    QThread::msleep(300);
    QStringList order = stacking();
    QVERIFY2(order.indexOf(reminderId) > order.indexOf(otherId), qPrintable(order.join(' ')));

    // Back to the reminder; from here on the keyboard alone: Tab to Snooze, Space; in the
    // snooze dialog Tab to "5 Minutes", Space, Enter.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), reminderId});
    QVERIFY(waitUntil([&] { return activeWindow() == reminderId; }, 5000));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    QVERIFY2(waitUntil([] { return windowsTitled(QStringLiteral("Snooze")).size() == 1; }, 10000),
             "the snooze dialog did not open");
    const QString snoozeId = windowsTitled(QStringLiteral("Snooze")).first();
    QVERIFY(waitUntil([&] { return activeWindow() == snoozeId; }, 5000));
    // Below other windows now.
    QVERIFY(!windowState(reminderId).contains(QLatin1String("_NET_WM_STATE_ABOVE")));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    const QTime before = QTime::currentTime();
    key(QStringLiteral("Return"));
    QVERIFY2(waitUntil([] { return windowsTitled(QStringLiteral("Reminder Message")).isEmpty(); }, 10000),
             "the reminder stayed open");
    const QTime after = QTime::currentTime();
    QVERIFY(windowsTitled(QStringLiteral("Snooze")).isEmpty());

    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    const TaskRecord snoozed = readTaskRecord(*cursor);
    QCOMPARE(snoozed.TASKNAME, QStringLiteral("E2E dentist"));
    QCOMPARE(snoozed.TYPE.toInt(), 2);
    QCOMPARE(snoozed.FREQ, QStringLiteral("ON"));
    const auto inFive = [](const QTime& t) { return QTime(t.hour(), t.minute()).addSecs(300); };
    QVERIFY2(snoozed.NEXTTIME == inFive(before) || snoozed.NEXTTIME == inFive(after),
             qPrintable(snoozed.NEXTTIME.toString()));
    // Past midnight the snoozed time falls on the next day.
    QCOMPARE(snoozed.NEXTDATE, snoozed.NEXTTIME < QTime(0, 5) ? due.date().addDays(1) : due.date());
    QCOMPARE(snoozed.LASTRESULT, -1);
    QVERIFY(program.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(TestReminderSnooze)
#include "tst_reminder_snooze.moc"
