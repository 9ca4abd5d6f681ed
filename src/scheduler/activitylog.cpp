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

// Control characters as \n, \r, \t or \xNN, so that any text stays on its one line; all else
// verbatim.
QString escapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

QString failureLogLine(const QString& taskName, const QString& cause, const QDateTime& when) {
    QString line = dated(QStringLiteral("Task Failed: ") + taskName, when);
    if (!cause.isEmpty())
        line += QStringLiteral(": ") + cause;
    return escapeControls(line);
}

void writeFailureLine(const ProgramState& state, const QString& taskName, const QString& cause) {
    append(state, failureLogLine(taskName, cause, state.clock().now()));
}

QString activityLogLine(LogEvent event, const QString& prefix, const QString& taskName, const QDateTime& when) {
    // Three blanks after "End Task:" line the names up under those of the begin lines.
    const QString what = event == LogEvent::Begin ? QStringLiteral("Begin Task: ") : QStringLiteral("End Task:   ");
    return dated(prefix + what + taskName, when);
}

void writeActivityLog(const ProgramState& state, LogEvent event, const QString& prefix, const QString& taskName) {
    append(state, activityLogLine(event, prefix, taskName, state.clock().now()));
}

void writeLogNote(const ProgramState& state, const QString& text) { append(state, dated(text, state.clock().now())); }

} // namespace tw
