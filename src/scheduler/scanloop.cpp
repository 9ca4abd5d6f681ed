#include "scheduler/scanloop.h"

namespace tw {

ScanLoop::ScanLoop(ProgramState& state, WindowRegistry& windows) : state_(state), windows_(windows) {}

void ScanLoop::tick() {}

} // namespace tw
