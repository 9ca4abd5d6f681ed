#pragma once
// The one error path of a run, shared by the scan and the manual launch: it puts the front
// end back in order and shows the message that the failure's kind selects.

#include "platform/errors.h"

#include <QString>
#include <exception>

namespace tw {

class SchedulerEngine;

struct RunErrorMessage {
    QString text;
    QString title;
};

// The message naming `taskName` for a failure of `kind`.
RunErrorMessage runErrorMessage(LaunchFailure kind, const QString& taskName);

// The kind of a caught failure: a LaunchError's own kind, Other for anything else.
LaunchFailure failureKind(const std::exception_ptr& error);

// What a caught failure says of its cause; empty when it says nothing.
QString failureCause(const std::exception_ptr& error);

// Reports the failed run of `taskName`: writes its "Task Failed: " line with the cause, and
// shows its message with the cause below it (OK button) once no scan or launch runs any more,
// so the scan goes on while it waits for the user.
void reportRunFailure(SchedulerEngine& engine, const QString& taskName, const std::exception_ptr& error);

// Puts things back in order after a failed run: enables Timer1 and the task list, yields,
// restores the pointer and the caption, clears ScanInProgress and RecordBusy and sets Timer1's
// interval back to ScanIntervalMs.
void restoreAfterFailedRun(SchedulerEngine& engine);

// Both of the above: the one error path of a run.
void endRunWithError(SchedulerEngine& engine, const QString& taskName, const std::exception_ptr& error);

} // namespace tw
