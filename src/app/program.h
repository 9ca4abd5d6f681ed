#pragma once
// The scheduler engine and the windows observing it, wired together over one program state.

#include "app/windowobserver.h"
#include "app/windowregistry.h"
#include "scheduler/engine.h"

namespace tw {

class Program {
public:
    explicit Program(ProgramState& state) : engine_(state), windows_(state, engine_), observer_(windows_) {
        engine_.setObserver(&observer_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    SchedulerEngine& engine() { return engine_; }
    WindowRegistry& windows() { return windows_; }

private:
    // Destroyed in reverse: the windows go before the engine whose timers they show.
    SchedulerEngine engine_;
    WindowRegistry windows_;
    WindowObserver observer_;
};

} // namespace tw
