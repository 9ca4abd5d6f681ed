#include "scheduler/runerror.h"

#include "platform/dialogs.h"
#include "scheduler/activitylog.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "views/frmMain.h"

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
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

void endRunWithError(ProgramState& state, frmMain& main, const QString& taskName, const std::exception_ptr& error) {
    main.Timer1().setEnabled(true);
    main.setTaskListEnabled(true);
    ui::yield();
    ui::restorePointer();
    main.restoreCaption();
    state.ScanInProgress = false;
    state.RecordBusy = false;

    // The message and the log name the real cause; the general message alone would not.
    const LaunchFailure kind = failureKind(error);
    const QString cause = failureCause(error);
    RunErrorMessage message = runErrorMessage(kind, taskName);
    if (kind == LaunchFailure::Other && !cause.isEmpty())
        message.text += QStringLiteral("\n\n") + cause;
    try {
        writeFailureLog(state, taskName, cause.isEmpty() ? message.title : cause);
    } catch (const LogWriteError&) {
        // The message still tells the user; a log that cannot be written is no second failure.
    }
    state.dialogs().messageBox(&main, message.text, MbOk, message.title);

    main.Timer1().setInterval(state.ScanIntervalMs);
}

} // namespace tw
