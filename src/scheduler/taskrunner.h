#pragma once
// Runs one task for the scan or the manual launch: the log lines, the procedure with its
// macro playback or the reminder hand-off, and the advance to the next occurrence. The two
// callers differ only in the options below.

#include "platform/programs.h"

#include <QString>
#include <QStringList>

namespace tw {

class ProgramState;
class RunObserver;
class SchedulerEngine;
class TableCursor;

struct RunOptions {
    // Put before "Begin Task: " and "End Task:   " in the log.
    QString logPrefix;
    // Passes counted, without yielding, before the program is started.
    int passesBeforeStart = 0;
    // Clear ScanInProgress and RecordBusy once the running caption is shown.
    bool releaseFlagsWhenRunning = false;
    // The first keystroke step yields once, counts 5000 passes and activates the program
    // (when AppActivateEnabled, also after End Task) before its 2000 yields; each later
    // executing caption gets one extra yield.
    bool manualKeystrokeSteps = false;
    // Set LASTRESULT to 1 after the run of a procedure.
    bool recordResult = true;
    // Advance the task to its next occurrence after the run.
    bool advance = true;
    // Yield once before the end line.
    bool yieldBeforeEndLine = false;

    static RunOptions scheduled();
    static RunOptions manual(bool advanceDate);
};

class TaskRunner {
public:
    explicit TaskRunner(SchedulerEngine& engine);

    // Runs the current record of `cursor`: the begin line, the reminder or the procedure,
    // the advance, the end line. Errors propagate to the caller's error path; the run has
    // then tidied End Task, the seconds counter and the wait timer.
    void run(TableCursor& cursor, const RunOptions& options);

    // Runs the procedure of the current record of `cursor`: starts its program, plays its
    // macro and, with `recordResult`, sets LASTRESULT to 1.
    void runProcedure(TableCursor& cursor, const RunOptions& options);

    // Has the reminder of the current record of `cursor` shown (with its sound) and yields.
    void showReminder(TableCursor& cursor);

    // Advances the current record of `cursor` by its frequency (committed) and, when the
    // properties dialog's cursor stands on the same task, shows the new date and time there.
    void advance(TableCursor& cursor);

private:
    void playMacro(TableCursor& cursor, TaskId task, const RunOptions& options);
    void keystrokeStep(TaskId task, int step, const RunOptions& options);
    void sendStep(int step);
    void timedWait(int seconds);
    bool waitForWindow(TaskId task);
    void caption(const QString& text);
    void yieldTimes(int count);

    SchedulerEngine& engine_;
    ProgramState& state_;
    RunObserver& observer_;
    QStringList keys_;  // MACRO1..MACRO5 of the procedure being played
};

// The text of "Tickwell - " + `what`, the main window's caption during a run.
QString runCaption(const QString& what);

} // namespace tw
