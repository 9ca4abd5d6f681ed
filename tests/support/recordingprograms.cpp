#include "recordingprograms.h"

namespace tw::test {

TaskId RecordingPrograms::start(const QString& commandLine, int windowState) {
    if (startFailure)
        throw LaunchError(*startFailure, "start failed");
    polls_ = 0;
    ProgramEvent e{ProgramEvent::Start, commandLine, windowState, ++nextTask_, false};
    events.append(e);
    if (onEvent)
        onEvent(e);
    return e.task;
}

bool RecordingPrograms::hasWindow(TaskId) {
    const int poll = polls_++;
    return windowAfterPolls >= 0 && poll >= windowAfterPolls;
}

void RecordingPrograms::activate(TaskId task, int) {
    if (windowAfterPolls < 0)
        throw LaunchError(LaunchFailure::Other, "the program has no window");
    ProgramEvent e{ProgramEvent::Activate, QString(), 0, task, windowShownNow()};
    events.append(e);
    if (onEvent)
        onEvent(e);
}

void RecordingPrograms::sendKeys(const QString& keys) {
    if (failingKeys.contains(keys))
        throw LaunchError(LaunchFailure::Other, "cannot send keys");
    ProgramEvent e{ProgramEvent::Keys, keys, 0, 0, windowShownNow()};
    events.append(e);
    if (onEvent)
        onEvent(e);
}

bool RecordingPrograms::windowShownNow() const {
    return windowAfterPolls == 0 || (windowAfterPolls > 0 && polls_ > windowAfterPolls);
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
