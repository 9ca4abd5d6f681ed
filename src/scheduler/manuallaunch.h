#pragma once
// Launch Now: runs the task selected in the main list at once, whatever its schedule. It
// runs as a scheduled run does, with the manual log lines, without LASTTRY or LASTRESULT,
// and advances the task only when AdvanceDateEnabled.

namespace tw {

class ProgramState;
class WindowRegistry;

class ManualLaunch {
public:
    ManualLaunch(ProgramState& state, WindowRegistry& windows);
    // Every failure ends in the run's error path; nothing escapes.
    void run();

private:
    ProgramState& state_;
    WindowRegistry& windows_;
};

} // namespace tw
