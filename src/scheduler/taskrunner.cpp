#include "scheduler/taskrunner.h"

#include "platform/database.h"
#include "platform/eventloop.h"
#include "scheduler/activitylog.h"
#include "scheduler/engine.h"
#include "scheduler/nextoccurrence.h"
#include "scheduler/runobserver.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

namespace tw {

namespace {

constexpr int kYieldsBeforeKeys = 2000;
constexpr int kManualPassesBeforeFirstKeys = 5000;

// A short busy pause of empty passes, without yielding.
void countPasses(int passes) {
    volatile int counted = 0;
    while (counted < passes)
        counted = counted + 1;
}

// One pass of a wait loop: handles the pending window events, or sleeps until one arrives,
// at most a few milliseconds, so that a long wait neither freezes the windows nor spins.
class WaitPass {
public:
    WaitPass() { wake_.start(5); }
    void operator()() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

private:
    QTimer wake_;
};

int windowStateOf(const TableCursor& cursor) {
    if (cursor.value(field::WINDOWSTATE).isNull())
        return WindowNormal;
    return integerField(cursor, field::WINDOWSTATE);
}

// Puts `cursor` back on the record `id` when something moved it during the run's yields, so
// that the run's edits land on the task that ran.
void returnTo(TableCursor& cursor, qint64 id) {
    if (!cursor.bof() && !cursor.eof() && cursor.currentId() == id)
        return;
    if (!cursor.moveToId(id))
        throw StoreError("The task that ran is no longer in the table");
}

// Plays the reminder sound of the settings once, unless it is "None". A sound that cannot be
// played is noted in the activity log, once per file for the program's run.
void playReminderSound(ProgramState& state) {
    const QString setting = state.SoundFile.trimmed();
    if (setting.isEmpty() || setting == QLatin1String(kNoSound))
        return;
    const QString path = QDir(state.folder()).absoluteFilePath(setting);
    state.sound().playOnce(path, [&state, path](const QString& reason) {
        if (state.soundFailuresNoted.contains(path))
            return;
        state.soundFailuresNoted.insert(path);
        writeLogNote(state, QStringLiteral("Sound not played: ") + path + QStringLiteral(" (") + reason + QStringLiteral(")"));
    });
}

} // namespace

RunOptions RunOptions::scheduled() { return RunOptions{}; }

RunOptions RunOptions::manual(bool advanceDate) {
    RunOptions o;
    o.logPrefix = QStringLiteral("[MANUAL LAUNCH] ");
    o.passesBeforeStart = 10000;
    o.releaseFlagsWhenRunning = true;
    o.manualKeystrokeSteps = true;
    o.recordResult = false;
    o.advance = advanceDate;
    o.yieldBeforeEndLine = true;
    return o;
}

QString runCaption(const QString& what) { return QStringLiteral("Tickwell - ") + what; }

TaskRunner::TaskRunner(SchedulerEngine& engine)
    : engine_(engine), state_(engine.state()), observer_(engine.observer()) {}

void TaskRunner::caption(const QString& text) { observer_.caption(text); }

void TaskRunner::yieldTimes(int count) {
    for (int i = 0; i < count; ++i)
        ui::yield();
}

void TaskRunner::run(TableCursor& cursor, const RunOptions& options) {
    const QString name = textField(cursor, field::TASKNAME);
    const qint64 id = cursor.currentId();
    try {
        writeActivityLog(state_, LogEvent::Begin, options.logPrefix, name);
        if (isReminder(cursor)) {
            showReminder(cursor);
        } else {
            runProcedure(cursor, options);
        }
        if (options.advance) {
            returnTo(cursor, id);
            advance(cursor);
        }
        if (options.yieldBeforeEndLine)
            ui::yield();
        writeActivityLog(state_, LogEvent::End, options.logPrefix, name);
    } catch (...) {
        // The run is over: no End Task, no counting wait, no half-made edit.
        observer_.endTaskEnabled(false);
        engine_.tmrWait().setInterval(0);
        observer_.waitSecondsCleared();
        state_.WaitSeconds = 0;
        if (cursor.isOpen() && cursor.isEditing())
            cursor.cancelUpdate();
        state_.programs().endRun();
        throw;
    }
}

void TaskRunner::runProcedure(TableCursor& cursor, const RunOptions& options) {
    const qint64 id = cursor.currentId();
    const QString name = textField(cursor, field::TASKNAME);
    const QString commandLine = textField(cursor, field::CMDLINE);
    const int windowState = windowStateOf(cursor);
    const bool isMacro = flagField(cursor, field::ISMACRO);

    observer_.endTaskEnabled(true);
    countPasses(options.passesBeforeStart);
    state_.programs().setDesktopOptions({state_.StartUnderX11, state_.WaylandPortal});
    state_.programs().beginRun();
    const TaskId task = state_.programs().start(commandLine, windowState);
    ui::yield();
    caption(runCaption(QStringLiteral("Running '") + name + QStringLiteral("'")));
    ui::yield();
    if (options.releaseFlagsWhenRunning) {
        state_.ScanInProgress = false;
        state_.RecordBusy = false;
    }

    // A program started minimised gets no keys.
    if (isMacro && windowState != WindowMinimised && !state_.EndTaskRequested) {
        playMacro(cursor, task, options);
        caption(QString::fromLatin1(kNormalCaption));
    }
    state_.programs().endRun();

    if (options.recordResult) {
        returnTo(cursor, id);
        cursor.edit();
        cursor.setValue(field::LASTRESULT, kResultStarted);
        cursor.update();
    }
    observer_.endTaskEnabled(false);
    state_.EndTaskRequested = true;
}

void TaskRunner::playMacro(TableCursor& cursor, TaskId task, const RunOptions& options) {
    // Every field of the run is read now, from the one record, before any yield can move the
    // cursor.
    QString pauses[4];
    int units[4];
    for (int k = 1; k <= 4; ++k) {
        pauses[k - 1] = textField(cursor, field::pause(k));
        units[k - 1] = cursor.value(field::minsec(k)).toInt();
    }
    keys_.clear();
    for (int k = 1; k <= 5; ++k)
        keys_ << textField(cursor, field::macro(k));

    keystrokeStep(task, 1, options);
    // Each pause is tested on its own: "0" skips that wait and the keys after it only.
    for (int k = 1; k <= 4; ++k) {
        const QString& pause = pauses[k - 1];
        if (pause == QLatin1String("0") || state_.EndTaskRequested)
            continue;
        bool ok = false;
        const int amount = pause.trimmed().toInt(&ok);
        if (!ok)
            throw StoreError("PAUSE" + std::to_string(k) + " holds no whole number");
        const bool minutes = units[k - 1] == 1;
        caption(runCaption(QStringLiteral("Waiting ") + pause +
                           (minutes ? QStringLiteral(" Minute(s)") : QStringLiteral(" Second(s)"))));
        ui::yield();
        timedWait(minutes ? 60 * amount : amount);
        keystrokeStep(task, k + 1, options);
    }
}

void TaskRunner::keystrokeStep(TaskId task, int step, const RunOptions& options) {
    const bool appActivate = state_.AppActivateEnabled;
    caption(runCaption(QStringLiteral("Executing Macro%1").arg(step)));
    if (options.manualKeystrokeSteps && step == 1) {
        ui::yield();
        countPasses(kManualPassesBeforeFirstKeys);
        // The manual launch activates the program here, also after End Task; a wait cut
        // short by End Task with no window yet activates nothing.
        const bool hasWindow = waitForWindow(task);
        if (appActivate && (hasWindow || !state_.EndTaskRequested))
            state_.programs().activate(task, 0);
        ui::yield();
        yieldTimes(kYieldsBeforeKeys);
        if (!state_.EndTaskRequested) {
            sendStep(step);
            ui::yield();
        }
        return;
    }
    if (options.manualKeystrokeSteps)
        ui::yield();
    yieldTimes(kYieldsBeforeKeys);
    if (state_.EndTaskRequested)
        return;
    // The program's window may not exist yet, and keys sent before it does are lost.
    waitForWindow(task);
    if (state_.EndTaskRequested)
        return;
    if (appActivate)
        state_.programs().activate(task, 0);
    sendStep(step);
    ui::yield();
}

void TaskRunner::sendStep(int step) {
    const QString& keys = keys_[step - 1];
    if (keys.isEmpty())
        throw LaunchError(LaunchFailure::Other, "MACRO" + std::to_string(step) + " is empty");
    state_.programs().sendKeys(keys);
}

bool TaskRunner::waitForWindow(TaskId task) {
    Programs& programs = state_.programs();
    QElapsedTimer elapsed;
    elapsed.start();
    WaitPass pass;
    while (!state_.EndTaskRequested) {
        if (programs.hasWindow(task))
            return true;
        if (elapsed.elapsed() >= programs.windowTimeoutMs())
            return false;
        pass();
    }
    return false;
}

void TaskRunner::timedWait(int seconds) {
    state_.WaitSeconds = 0;
    engine_.tmrWait().setInterval(1000);
    WaitPass pass;
    // tmrWait counts the seconds during the passes; End Task ends the wait at once.
    while (state_.WaitSeconds < seconds && !state_.EndTaskRequested) {
        observer_.waitSecondsCounted(state_.WaitSeconds);
        pass();
    }
    observer_.waitSecondsCleared();
    state_.WaitSeconds = 0;
    engine_.tmrWait().setInterval(0);
}

void TaskRunner::showReminder(TableCursor& cursor) {
    const ReminderText reminder{textField(cursor, field::TASKNAME), storedTimeText(cursor.value(field::NEXTTIME)),
                                storedDateText(cursor.value(field::NEXTDATE)), textField(cursor, field::DETAIL)};
    // The sound starts first: a message about the window's position must not hold it back.
    playReminderSound(state_);
    observer_.showReminder(reminder);
    ui::yield();
}

void TaskRunner::advance(TableCursor& cursor) {
    observer_.advanceStarting(AdvanceKind::AfterRun);

    const QString freq = textField(cursor, field::FREQ);
    if (!isFrequencyCode(freq))
        return;
    advanceAndCommit(cursor);

    if (freq == QLatin1String(freq::Once))
        return;
    observer_.taskAdvanced(AdvanceKind::AfterRun, textField(cursor, field::TASKNAME),
                           dateField(cursor, field::NEXTDATE), timeField(cursor, field::NEXTTIME));
}

} // namespace tw
