// A scheduled macro with Appactivate 0 against real X programs under Xvfb with openbox: the
// window that held the focus at the macro's first keys is its target for every step. Another
// window activated during a wait between two steps, or in the middle of a string, gets no
// key, and the run fails as a run that lost its window's focus: LASTRESULT stays pending, no
// "End Task" line, one "Task Failed: " line and a message that name the task and the cause.

// Qt before Xlib, whose macros (Bool, Status, None) clash with Qt's names.
#include <QTemporaryDir>
#include <QtTest>

#include "../scheduler/enginefixture.h"
#include "platform/x11/x11programs.h"
#include "x11testing.h"
#include "xserver.h"

#include <atomic>
#include <csignal>
#include <thread>

using namespace tw;
using namespace tw::test;

namespace {

// The engine alone with the real program control.
struct RealProgramsRun {
    RealProgramsRun(Programs& programs, const TaskRecord& task)
        : clock(QDateTime(kEngineToday, QTime(10, 30, 5))),
          state(folder.path(), Seams{nullptr, &clock, &programs, nullptr, &sound}),
          engine(state)
    {
        folder.add(task);
        engine.setObserver(&observer);
        state.ScanIntervalMs = 600000;
        state.AppActivateEnabled = false;
        engine.Timer1().setInterval(state.ScanIntervalMs);
    }

    TaskFolder folder;
    SettableClock clock;
    RecordingSound sound;
    ProgramState state;
    SchedulerEngine engine;
    RecordingObserver observer;
};

} // namespace

class TestMacroFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void focusMovedAwayFailsTheRun_data();
    void focusMovedAwayFailsTheRun();

private:
    TaskId startRecorder(const QString& name, const QString& file)
    {
        const TaskId task = programs_->start(toolPath(QStringLiteral("keyrecorder")) + QLatin1Char(' ')
                                                 + quotedArg(file) + QStringLiteral(" --title ") + name,
                                             WindowNormal);
        started_.push_back(task);
        return task;
    }

    std::unique_ptr<XServer> x_;
    std::unique_ptr<XProbe> probe_;
    std::unique_ptr<Programs> programs_;
    QTemporaryDir dir_;
    std::vector<TaskId> started_;
};

void TestMacroFocus::initTestCase()
{
    qputenv("LC_ALL", "C");
    QVERIFY(dir_.isValid());
    const QString error = startXServer(x_, probe_, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The task's own command opens no window: its steps are not held up by the wait for one.
    qputenv("TICKWELL_WINDOW_TIMEOUT_MS", "300");
    programs_ = makeX11Programs();
}

void TestMacroFocus::cleanupTestCase()
{
    programs_.reset();
    probe_.reset();
    x_.reset();
}

void TestMacroFocus::cleanup()
{
    for (const TaskId task : started_)
        ::kill(static_cast<pid_t>(task), SIGTERM);
    for (const TaskId task : started_)
        waitUntil([&] { return !programs_->hasWindow(task); });
    QThread::msleep(200);
    started_.clear();
}

void TestMacroFocus::focusMovedAwayFailsTheRun_data()
{
    // The first step's keys, the wait after them in seconds, and the second step's keys.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("second");
    QTest::newRow("during a wait") << QStringLiteral("first") << QStringLiteral("3") << QStringLiteral("secret~");
    QString longText;
    for (int i = 0; i < 2000; ++i)
        longText += QStringLiteral("abcdefghij");
    QTest::newRow("in mid-string") << longText << QStringLiteral("0") << QString();
}

void TestMacroFocus::focusMovedAwayFailsTheRun()
{
    QFETCH(QString, first);
    QFETCH(QString, pause);
    QFETCH(QString, second);
    const QString targetFile = dir_.filePath(QStringLiteral("target-") + QString::fromLatin1(QTest::currentDataTag()));
    const QString otherFile = dir_.filePath(QStringLiteral("other-") + QString::fromLatin1(QTest::currentDataTag()));
    const TaskId target = startRecorder(QStringLiteral("target"), targetFile);
    const TaskId other = startRecorder(QStringLiteral("other"), otherFile);
    QVERIFY(waitUntil([&] { return programs_->hasWindow(other); }, 10000));
    // The window manager may still be giving the focus to the window it mapped last: once that
    // has settled, the target is activated.
    QThread::msleep(300);
    try {
        programs_->activate(target, 5000);
    } catch (const LaunchError& e) {
        QFAIL(e.what());
    }

    const QString name = QStringLiteral("Focus 'kept'");
    TaskRecord task = procedure(name);
    task.CMDLINE = QStringLiteral("true");
    task.ISMACRO = true;
    task.MACRO[0] = first;
    task.MACRO[1] = second;
    task.PAUSE[0] = pause;
    for (int k = 1; k < 4; ++k)
        task.PAUSE[k] = QStringLiteral("0");
    RealProgramsRun run(*programs_, task);

    // Once the target has the first step's keys (all of them when a wait follows, else some),
    // another window is activated.
    const qsizetype before = pause == QLatin1String("0") ? 1 : first.size();
    std::atomic<bool> switched{false};
    std::thread thief([&] {
        const std::unique_ptr<Programs> elsewhere = makeX11Programs();
        if (waitUntil([&] { return readFile(targetFile).size() >= before; }, 20000)) {
            elsewhere->activate(other, 5000);
            switched = true;
        }
    });
    run.engine.tick();
    thief.join();
    QVERIFY2(switched, qPrintable(run.observer.errors.join(QLatin1Char('\n'))));

    QThread::msleep(300);
    QCOMPARE(readFile(otherFile), QByteArray());
    QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
    const QByteArray got = readFile(targetFile);
    QVERIFY2(first.toUtf8().startsWith(got), got.constData());
    if (pause != QLatin1String("0"))
        QCOMPARE(got, first.toUtf8());

    QCOMPARE(storedTask(run.folder, name).LASTRESULT, kResultPending);
    const QStringList log = logLines(run.folder);
    QVERIFY2(log.filter(QStringLiteral("End Task")).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    const QStringList failures = log.filter(QStringLiteral("Task Failed: "));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0].startsWith(QStringLiteral("Task Failed: ") + name + QStringLiteral(" at ")),
             qPrintable(failures[0]));
    QVERIFY2(failures[0].contains(QStringLiteral("lost the keyboard focus")), qPrintable(failures[0]));
    QCOMPARE(run.observer.errors.size(), 1);
    QVERIFY2(run.observer.errors[0].contains(QLatin1Char('\'') + name + QLatin1Char('\'')),
             qPrintable(run.observer.errors[0]));
    QVERIFY2(run.observer.errors[0].contains(QStringLiteral("lost the keyboard focus")),
             qPrintable(run.observer.errors[0]));
}

QTEST_GUILESS_MAIN(TestMacroFocus)
#include "tst_macrofocus.moc"
