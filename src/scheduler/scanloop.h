#pragma once
// One tick of the scan timer: finds the first task due in the current minute, runs it,
// advances it and, when asked, lists the missed tasks.

namespace tw {

class ProgramState;
class WindowRegistry;

class ScanLoop {
public:
    ScanLoop(ProgramState& state, WindowRegistry& windows);
    void tick();

private:
    ProgramState& state_;
    WindowRegistry& windows_;
};

} // namespace tw
