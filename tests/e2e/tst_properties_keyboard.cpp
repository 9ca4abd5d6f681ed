// The real program on an X server of its own, driven by the keyboard alone: select a task,
// open Properties by its access key, change the name and the next launch time, press OK, and
// find both in tasks16.mdb.

#include "runningprogram.h"
#include "taskfixture.h"
#include "xserver.h"

#include "platform/database.h"
#include "store/taskrecord.h"

#include <QProcess>
#include <QThread>
#include <QtTest>


using namespace tw;
using namespace tw::test;

namespace {

// Runs xdotool on the test's display; fails the test when it cannot run.
QString xdotool(const QString& display, const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        qFatal("xdotool %s did not run: %s", qPrintable(arguments.join(u' ')), qPrintable(p.errorString()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The stored records as name and next time, in table order.
QStringList storedTasks(const QString& databasePath) {
    QStringList rows;
    try {
        auto db = Database::open(databasePath);
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        for (; !cursor->eof(); cursor->moveNext())
            rows << textField(*cursor, field::TASKNAME) + u' ' + timeField(*cursor, field::NEXTTIME).toString(u"HH:mm");
    } catch (const StoreError&) {
        // busy for a moment: the caller asks again
    }
    return rows;
}

} // namespace

class TestPropertiesKeyboard : public QObject {
    Q_OBJECT
private slots:
    void editTaskByKeyboard();
};

void TestPropertiesKeyboard::editTaskByKeyboard() {
    XServer::Options options;
    options.windowManager = true;
    XServer x(options);
    TaskFolder folder;
    folder.writeSettings({"Maintenance=0", "Confirm=0", "Interval=30"});
    TaskRecord backup = procedure(QStringLiteral("Backup"), QStringLiteral("DA"), 1);
    backup.NEXTDATE = QDate::currentDate().addDays(2);
    backup.NEXTTIME = QTime(21, 30);
    folder.add(backup);
    TaskRecord other = backup;
    other.TASKNAME = QStringLiteral("Other");
    folder.add(other);

    QProcess program;
    QVERIFY2(startProgram(program, folder.path(), x.display()), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });

    const auto active = [&] { return xdotool(x.display(), {"getactivewindow", "getwindowname"}); };
    const auto keys = [&](const QStringList& names) {
        xdotool(x.display(), QStringList{"key", "--delay", "60"} + names);
        QThread::msleep(300);
    };
    const auto type = [&](const QString& text) {
        xdotool(x.display(), {"type", "--delay", "60", text});
        QThread::msleep(300);
    };

    QVERIFY2(waitUntil([&] { return active() == QLatin1String("Tickwell"); }, 30000), qPrintable(active()));
    // The list has the focus: Home selects its first task, Alt+P is "&Properties".
    keys({"Home"});
    keys({"alt+p"});
    QVERIFY2(waitUntil([&] { return active() == QLatin1String("Task Properties - Backup"); }, 15000), qPrintable(active()));

    // Alt+T is "&Task Name", the label of the name box.
    keys({"alt+t", "ctrl+a"});
    type(QStringLiteral("Backup at four"));
    // Ctrl+Tab twice shows "Frequency" with the focus on "Every"; five Tabs pass the interval,
    // the selected period, the date and its Change button to the next launch time.
    keys({"ctrl+Tab", "ctrl+Tab"});
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Home"});
    type(QStringLiteral("0415PM"));
    // Enter presses the default button, OK.
    keys({"Return"});

    QVERIFY2(waitUntil([&] { return active() == QLatin1String("Tickwell"); }, 15000), qPrintable(active()));
    const QStringList expected{"Backup at four 16:15", "Other 21:30"};
    QVERIFY2(waitUntil([&] { return storedTasks(folder.databasePath()) == expected; }, 15000),
             qPrintable(storedTasks(folder.databasePath()).join(u", ")));
    QVERIFY(program.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(TestPropertiesKeyboard)
#include "tst_properties_keyboard.moc"
