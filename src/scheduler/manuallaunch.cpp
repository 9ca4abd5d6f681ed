#include "scheduler/manuallaunch.h"

namespace tw {

ManualLaunch::ManualLaunch(ProgramState& state, WindowRegistry& windows) : state_(state), windows_(windows) {}

void ManualLaunch::run() {}

} // namespace tw
