#pragma once
// The activity log TickLog.log: one line when a run begins and one when it ends, appended
// with CR LF, the file opened and closed for every line.

#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace tw {

class ProgramState;

enum class LogEvent { Begin, End };

// A log line that could not be written; the run that wanted it fails like any other.
class LogWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The line for `event` of a run of `taskName` at `when`, in the system's short date and long
// time forms. `prefix` is empty for a scheduled run and "[MANUAL LAUNCH] " for a manual one.
QString activityLogLine(LogEvent event, const QString& prefix, const QString& taskName, const QDateTime& when);

// Appends that line, dated by the state's clock, to TickLog.log in the program folder
// (created when missing). Throws LogWriteError when the line cannot be written.
void writeActivityLog(const ProgramState& state, LogEvent event, const QString& prefix, const QString& taskName);

// Appends the line of a failed run: "Task Failed: <name> at <date>, <time>: <cause>", control
// characters of the name and the cause escaped so that the line stays one line. Throws
// LogWriteError.
void writeFailureLog(const ProgramState& state, const QString& taskName, const QString& cause);

// Appends a note of the program's own (a repair of the task table, ...) to TickLog.log, dated
// like the run lines: "<text> at <date>, <time>". Throws LogWriteError.
void writeLogNote(const ProgramState& state, const QString& text);

} // namespace tw
