#pragma once
// Launch Now: runs the task selected in the main list at once, whatever its schedule.

namespace tw {

class ProgramState;
class WindowRegistry;

class ManualLaunch {
public:
    ManualLaunch(ProgramState& state, WindowRegistry& windows);
    void run();

private:
    ProgramState& state_;
    WindowRegistry& windows_;
};

} // namespace tw
