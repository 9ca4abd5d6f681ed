#pragma once
// The scheduler engine: the scan timer Timer1 and its tick, the macro wait timer tmrWait, the
// manual launch, Advance All and End Task. It owns no window; a front end observes it through
// a RunObserver and calls the operations below.
//
// Nothing here waits for the user inside a scan: a message that needs an answer is queued and
// shown once the scan (or launch) that raised it has ended and the scan timer runs again, so a
// task due while a message is open still runs on time. Queued messages are shown one after
// another, in the order they came.

#include "platform/timer.h"
#include "scheduler/observergroup.h"
#include "scheduler/runqueue.h"
#include "scheduler/scanrhythm.h"

#include <QString>
#include <deque>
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
    void setObserver(RunObserver* observer) { observers_.setPrimary(observer); }
    // One more front end that listens (the tray): it hears every call before the observer
    // above, and answers none. It leaves with removeListener before it goes.
    void addListener(RunObserver* listener) { observers_.addListener(listener); }
    void removeListener(RunObserver* listener) { observers_.removeListener(listener); }
    // The observer and the listeners as one.
    RunObserver& observer();
    ProgramState& state() const { return state_; }

    // The scan timer: interval 0 stops it; its ticks keep step with the clock (ScanRhythm).
    Timer& Timer1() { return timer1_; }
    // The one-second timer of a macro wait; each tick counts WaitSeconds up.
    Timer& tmrWait() { return tmrWait_; }

    // One scan tick. A tick that comes while one runs does nothing.
    void tick();
    // Launch Now of the task named by `selectedName`, which is read once the running scan has
    // ended (the selection may change while it waits).
    void launchNow(const std::function<QString()>& selectedName);
    // Advance All over the missed-task list (see RunObserver::missedRow): each listed task that
    // is still missed when its turn comes is advanced by one step of its frequency; one that
    // ran, was rescheduled or was deleted since the list was filled is left alone.
    void AutoAdvance();
    // End Task: stops the macro playback of the running procedure.
    void endTask();

    // The tasks found due and not started yet, in due order.
    RunQueue& runQueue() { return runQueue_; }

    // Runs `show` (which may wait for the user) once no scan or launch is under way: at once
    // when none is, else when the last one ends, after the ones queued before it. One whose
    // `key` equals that of one still waiting is dropped.
    void showWhenIdle(const QString& key, std::function<void()> show);
    // An error message through the observer, shown when idle.
    void showErrorWhenIdle(const QString& text, const QString& title);

private:
    class BusyScope;
    void showPendingMessages();

    struct PendingMessage {
        QString key;
        std::function<void()> show;
    };

    ProgramState& state_;
    ObserverGroup observers_;
    Timer timer1_;
    Timer tmrWait_;
    ScanRhythm scanRhythm_;
    RunQueue runQueue_;
    std::unique_ptr<ScanLoop> scanLoop_;
    int busyDepth_ = 0;  // scans and launches under way
    bool inTick_ = false;
    bool showingMessages_ = false;
    std::deque<PendingMessage> messages_;
};

} // namespace tw
