#include "scheduler/activitylog.h"

#include "platform/files.h"
#include "store/programstate.h"
#include "store/textforms.h"

namespace tw {

namespace {

QString dated(const QString& text, const QDateTime& when) {
    return text + QStringLiteral(" at ") + textforms::shortDate(when.date()) + QStringLiteral(", ") +
           textforms::longTime(when.time());
}

void append(const ProgramState& state, const QString& line) {
    if (!files::appendLine(state.logPath(), line))
        throw LogWriteError("Cannot append to " + state.logPath().toStdString());
}

// `text` with each control character written as \xNN.
QString oneLine(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

QString activityLogLine(LogEvent event, const QString& prefix, const QString& taskName, const QDateTime& when) {
    // Three blanks after "End Task:" line the names up under those of the begin lines.
    const QString what = event == LogEvent::Begin ? QStringLiteral("Begin Task: ") : QStringLiteral("End Task:   ");
    return dated(prefix + what + taskName, when);
}

void writeActivityLog(const ProgramState& state, LogEvent event, const QString& prefix, const QString& taskName) {
    append(state, activityLogLine(event, prefix, taskName, state.clock().now()));
}

void writeFailureLog(const ProgramState& state, const QString& taskName, const QString& cause) {
    append(state, dated(QStringLiteral("Task Failed: ") + oneLine(taskName), state.clock().now()) + QStringLiteral(": ") +
                      oneLine(cause));
}

void writeLogNote(const ProgramState& state, const QString& text) { append(state, dated(text, state.clock().now())); }

} // namespace tw
