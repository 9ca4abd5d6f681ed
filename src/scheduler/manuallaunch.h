#pragma once
// Launch Now: runs the task selected in the main list at once, whatever its schedule. It
// runs as a scheduled run does, with the manual log lines, without LASTTRY or LASTRESULT,
// and advances the task only when AdvanceDateEnabled.

#include <QString>
#include <functional>

namespace tw {

class SchedulerEngine;

class ManualLaunch {
public:
    explicit ManualLaunch(SchedulerEngine& engine);
    // Runs the task named by `selectedName`, read once a running scan has ended. Every failure
    // ends in the run's error path; nothing escapes.
    void run(const std::function<QString()>& selectedName);

private:
    SchedulerEngine& engine_;
};

} // namespace tw
