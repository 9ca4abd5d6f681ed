#pragma once
// The scheduler engine: the scan timer Timer1 and its tick, the macro wait timer tmrWait, the
// manual launch, Advance All and End Task. It owns no window; a front end observes it through
// a RunObserver and calls the operations below.

#include "platform/timer.h"
#include "scheduler/scanrhythm.h"

#include <QString>
#include <functional>
#include <memory>

namespace tw {

class ProgramState;
class RunObserver;
class ScanLoop;

class SchedulerEngine {
public:
    explicit SchedulerEngine(ProgramState& state);
    ~SchedulerEngine();
    SchedulerEngine(const SchedulerEngine&) = delete;
    SchedulerEngine& operator=(const SchedulerEngine&) = delete;

    // The front end; set once before the scan timer starts, and outliving the engine's use.
    void setObserver(RunObserver* observer) { observer_ = observer; }
    RunObserver& observer() const;
    ProgramState& state() const { return state_; }

    // The scan timer: interval 0 stops it; its ticks keep step with the clock (ScanRhythm).
    Timer& Timer1() { return timer1_; }
    // The one-second timer of a macro wait; each tick counts WaitSeconds up.
    Timer& tmrWait() { return tmrWait_; }

    // One scan tick.
    void tick();
    // Launch Now of the task named by `selectedName`, which is read once the running scan has
    // ended (the selection may change while it waits).
    void launchNow(const std::function<QString()>& selectedName);
    // Advance All over the missed-task list (see RunObserver::missedRow): each listed task that
    // is still missed is advanced by one step of its frequency.
    void AutoAdvance();
    // End Task: stops the macro playback of the running procedure.
    void endTask();

private:
    ProgramState& state_;
    RunObserver* observer_ = nullptr;
    Timer timer1_;
    Timer tmrWait_;
    ScanRhythm scanRhythm_;
    std::unique_ptr<ScanLoop> scanLoop_;
};

} // namespace tw
