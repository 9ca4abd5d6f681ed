#include "recordingprograms.h"

namespace tw::test {

TaskId RecordingPrograms::start(const QString& commandLine, int windowState) {
    if (startFailure)
        throw LaunchError(*startFailure, "start failed");
    polls_ = 0;
    ProgramEvent e{ProgramEvent::Start, commandLine, windowState, ++nextTask_};
    events.append(e);
    if (onEvent)
        onEvent(e);
    return e.task;
}

bool RecordingPrograms::hasWindow(TaskId) {
    if (windowAfterPolls < 0)
        return false;
    return polls_++ >= windowAfterPolls;
}

void RecordingPrograms::activate(TaskId task, int) {
    if (windowAfterPolls < 0)
        throw LaunchError(LaunchFailure::Other, "the program has no window");
    ProgramEvent e{ProgramEvent::Activate, QString(), 0, task};
    events.append(e);
    if (onEvent)
        onEvent(e);
}

void RecordingPrograms::sendKeys(const QString& keys) {
    if (failingKeys.contains(keys))
        throw LaunchError(LaunchFailure::Other, "cannot send keys");
    ProgramEvent e{ProgramEvent::Keys, keys, 0, 0};
    events.append(e);
    if (onEvent)
        onEvent(e);
}

QStringList RecordingPrograms::keysSent() const {
    QStringList keys;
    for (const auto& e : events)
        if (e.kind == ProgramEvent::Keys)
            keys << e.text;
    return keys;
}

QStringList RecordingPrograms::commandLines() const {
    QStringList lines;
    for (const auto& e : events)
        if (e.kind == ProgramEvent::Start)
            lines << e.text;
    return lines;
}

} // namespace tw::test
