#pragma once
// What the scheduler engine tells its front end while it scans, runs and advances tasks. The
// windows implement it (app/windowobserver.h); a test records it. The engine knows nothing of
// how a call is shown. Calls come on the engine's thread, in the order of the steps they report.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace tw {

// One task whose time passed without a run: its name, next date and next time as text, and
// the record's key, so that a row stands for exactly one record even when names repeat.
struct MissedTask {
    QString name;
    QString date;
    QString time;
    qint64 id = -1;
};

// A due reminder, as its window shows it: the stored values as text.
struct ReminderText {
    QString subject;
    QString time;
    QString date;
    QString detail;
};

// The caption when no task runs.
inline constexpr const char* kNormalCaption = "Tickwell";

// Who advanced a task: the run that just ended, or Advance All.
enum class AdvanceKind { AfterRun, AdvanceAll };

// Every call added here is also passed on by ObserverGroup (scheduler/observergroup.h).
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // A scan tick began at `time`.
    virtual void scanStarted(const QTime& time) = 0;
    // Shows or ends the busy pointer.
    virtual void busy(bool busy) = 0;
    // Enables or disables the commands that act on the selected task (Delete, Launch Now,
    // Properties) and the task list.
    virtual void selectionCommandsEnabled(bool enabled) = 0;
    virtual void taskListEnabled(bool enabled) = 0;
    // The caption of the running task or macro step; "Tickwell" when none runs.
    virtual void caption(const QString& text) = 0;
    // End Task may be chosen while a procedure runs.
    virtual void endTaskEnabled(bool enabled) = 0;
    // The seconds counted so far in a macro wait; cleared when the wait ends.
    virtual void waitSecondsCounted(int seconds) = 0;
    virtual void waitSecondsCleared() = 0;

    // A due reminder is to be shown. Returns at once: the reminder does not hold the scan.
    virtual void showReminder(const ReminderText& reminder) = 0;

    // A task is about to be advanced: the front end brings the copies of the table it shows
    // up to date first (a hidden properties dialog re-reads it).
    virtual void advanceStarting(AdvanceKind kind) = 0;
    // A task was advanced to `date` and `time`: a front end showing it shows the new values.
    virtual void taskAdvanced(AdvanceKind kind, const QString& name, const QDate& date, const QTime& time) = 0;

    // The missed-task check found `tasks` (in table order); empty when it found none.
    virtual void missedTasksFound(const QList<MissedTask>& tasks) = 0;
    // The rows of the missed-task list as they stand now, for Advance All, which walks them
    // while the user may remove rows or close the list. Empty when no list is open.
    virtual int missedRowCount() = 0;
    virtual std::optional<MissedTask> missedRow(int row) = 0;
    // Advance All moved the task of `row` on: its new date, and its new time when that moved.
    virtual void missedRowAdvanced(int row, const QString& date, const std::optional<QString>& time) = 0;

    // The task list's file was replaced while the program runs (restored from a backup, copied
    // in from another machine): a front end showing the tasks shows the new file's.
    virtual void taskListReplaced() {}

    // Shows a message (an OK button) and returns once the user has answered it. The engine
    // calls it only between scans, never while one runs, so the scan goes on meanwhile.
    virtual void showError(const QString& text, const QString& title) = 0;
};

} // namespace tw
