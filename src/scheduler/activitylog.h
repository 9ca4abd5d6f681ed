#pragma once
// The activity log TickLog.log: one line when a run begins and one when it ends, appended
// with CR LF, the file opened and closed for every line.
//
// A log that cannot be written never stops the work: the line is dropped and the user is told
// once for the program's run, without waiting for an answer. The log is never written through
// a symbolic link. Control characters in logged text are written escaped, so that a task name
// can never start a line of its own.

#include <QDateTime>
#include <QString>

namespace tw {

class ProgramState;

enum class LogEvent { Begin, End };

// The message that tells the user once that the log at `path` cannot be written, and why.
QString logUnwritableMessage(const QString& path, const QString& reason);

// `text` with every control character written as an escape: "\r", "\n", "\t", "\x1b" (two
// hex digits up to U+00FF), "\u2028" above; line and paragraph separators too. Other text,
// backslashes included, stays as it is.
QString escapedForLog(const QString& text);

// The line for `event` of a run of `taskName` at `when`, in the system's short date and long
// time forms. `prefix` is empty for a scheduled run and "[MANUAL LAUNCH] " for a manual one.
QString activityLogLine(LogEvent event, const QString& prefix, const QString& taskName, const QDateTime& when);

// Appends that line, dated by the state's clock, to TickLog.log in the program folder
// (created when missing). Returns false when the line could not be written.
bool writeActivityLog(const ProgramState& state, LogEvent event, const QString& prefix, const QString& taskName);

// The line of a run of `taskName` that failed at `when` because of `cause`:
// "Task Failed: <name> at <date>, <time>: <cause>" (its control characters are escaped when it
// is written).
QString failureLogLine(const QString& taskName, const QString& cause, const QDateTime& when);

// Appends that line, dated by the state's clock. Returns false when it could not be written.
bool writeFailureLine(const ProgramState& state, const QString& taskName, const QString& cause);

// Appends a note of the program's own (a repair of the task table, ...) to TickLog.log, dated
// like the run lines: "<text> at <date>, <time>". Returns false when it could not be written.
bool writeLogNote(const ProgramState& state, const QString& text);

} // namespace tw
