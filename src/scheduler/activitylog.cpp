#include "scheduler/activitylog.h"

#include "platform/files.h"
#include "store/programstate.h"
#include "store/textforms.h"

#include <cerrno>
#include <cstring>

namespace tw {

namespace {

QString dated(const QString& text, const QDateTime& when) {
    return text + QStringLiteral(" at ") + textforms::shortDate(when.date()) + QStringLiteral(", ") +
           textforms::longTime(when.time());
}

QString reasonFor(int error) {
    if (error == ELOOP)
        return QStringLiteral("it is a symbolic link, which Tickwell does not write through");
    return QString::fromLocal8Bit(std::strerror(error));
}

bool append(const ProgramState& state, const QString& line) {
    int error = 0;
    if (files::appendLine(state.logPath(), escapedForLog(line), &error))
        return true;
    if (!state.logFailureTold) {
        state.logFailureTold = true;
        state.dialogs().showNotice(logUnwritableMessage(state.logPath(), reasonFor(error)), MbIconExclamation);
    }
    return false;
}

bool isLineBreaking(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString failureLogLine(const QString& taskName, const QString& cause, const QDateTime& when) {
    QString line = dated(QStringLiteral("Task Failed: ") + taskName, when);
    if (!cause.isEmpty())
        line += QStringLiteral(": ") + cause;
    return line;
}

bool writeFailureLine(const ProgramState& state, const QString& taskName, const QString& cause) {
    return append(state, failureLogLine(taskName, cause, state.clock().now()));
}

QString activityLogLine(LogEvent event, const QString& prefix, const QString& taskName, const QDateTime& when) {
    // Three blanks after "End Task:" line the names up under those of the begin lines.
    const QString what = event == LogEvent::Begin ? QStringLiteral("Begin Task: ") : QStringLiteral("End Task:   ");
    return dated(prefix + what + taskName, when);
}

bool writeActivityLog(const ProgramState& state, LogEvent event, const QString& prefix, const QString& taskName) {
    return append(state, activityLogLine(event, prefix, taskName, state.clock().now()));
}

bool writeLogNote(const ProgramState& state, const QString& text) {
    return append(state, dated(text, state.clock().now()));
}

QString logUnwritableMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Tickwell cannot write its activity log %1: %2.  Tasks still run, but they are not "
                          "logged until this is put right.")
        .arg(path, reason);
}

QString escapedForLog(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !isLineBreaking(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString escaped = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isLineBreaking(c)) {
            escaped += QChar(c);
        } else if (c == u'\r') {
            escaped += QLatin1String("\\r");
        } else if (c == u'\n') {
            escaped += QLatin1String("\\n");
        } else if (c == u'\t') {
            escaped += QLatin1String("\\t");
        } else if (c <= 0xFF) {
            escaped += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        } else {
            escaped += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}

} // namespace tw
