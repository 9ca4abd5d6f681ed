#include "scheduler/runerror.h"

#include "platform/eventloop.h"
#include "scheduler/activitylog.h"
#include "scheduler/engine.h"
#include "scheduler/runobserver.h"
#include "store/programstate.h"

namespace tw {

RunErrorMessage runErrorMessage(LaunchFailure kind, const QString& taskName) {
    switch (kind) {
    case LaunchFailure::FileNotFound:
        return {QStringLiteral("Tickwell couldn't find the file that was to be launched for task: '") + taskName +
                    QStringLiteral("'.  Please check to make sure this task has a valid path and filename"),
                QStringLiteral("File Not Found")};
    case LaunchFailure::OutOfMemory:
        return {QStringLiteral("There is not enough memory available to launch the task: ") + taskName +
                    QStringLiteral(".  Close any other applications you are working with."),
                QStringLiteral("Low System Resources")};
    case LaunchFailure::Other:
        break;
    }
    return {QStringLiteral("There was an error while performing the task: '") + taskName +
                QStringLiteral("'.  The task may have been terminated prematurely by an external source."),
            QStringLiteral("Tickwell")};
}

LaunchFailure failureKind(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const LaunchError& e) {
        return e.kind();
    } catch (...) {
    }
    return LaunchFailure::Other;
}

QString failureCause(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).trimmed();
    } catch (...) {
    }
    return QString();
}

void reportRunFailure(SchedulerEngine& engine, const QString& taskName, const std::exception_ptr& error) {
    const QString cause = failureCause(error);
    // A log that cannot be written has told the user so; the message below still names the cause.
    if (!taskName.isEmpty())  // a run failed, not the scan before it
        writeFailureLine(engine.state(), taskName, cause);
    RunErrorMessage message = runErrorMessage(failureKind(error), taskName);
    if (!cause.isEmpty())
        message.text += QStringLiteral("\n\n") + cause;
    engine.showErrorWhenIdle(message.text, message.title);
}

void restoreAfterFailedRun(SchedulerEngine& engine) {
    ProgramState& state = engine.state();
    RunObserver& observer = engine.observer();
    engine.Timer1().setEnabled(true);
    observer.taskListEnabled(true);
    ui::yield();
    observer.busy(false);
    observer.caption(QString::fromLatin1(kNormalCaption));
    state.ScanInProgress = false;
    state.RecordBusy = false;
    engine.Timer1().setInterval(state.ScanIntervalMs);
}

void endRunWithError(SchedulerEngine& engine, const QString& taskName, const std::exception_ptr& error) {
    restoreAfterFailedRun(engine);
    reportRunFailure(engine, taskName, error);
}

} // namespace tw
