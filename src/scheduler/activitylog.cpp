#include "scheduler/activitylog.h"

#include "platform/files.h"
#include "store/programstate.h"
#include "store/textforms.h"

namespace tw {

QString activityLogLine(LogEvent event, const QString& prefix, const QString& taskName, const QDateTime& when) {
    // Three blanks after "End Task:" line the names up under those of the begin lines.
    const QString what = event == LogEvent::Begin ? QStringLiteral("Begin Task: ") : QStringLiteral("End Task:   ");
    return prefix + what + taskName + QStringLiteral(" at ") + textforms::shortDate(when.date()) + QStringLiteral(", ") +
           textforms::longTime(when.time());
}

void writeActivityLog(const ProgramState& state, LogEvent event, const QString& prefix, const QString& taskName) {
    const QString line = activityLogLine(event, prefix, taskName, state.clock().now());
    if (!files::appendLine(state.logPath(), line))
        throw LogWriteError("Cannot append to " + state.logPath().toStdString());
}

} // namespace tw
