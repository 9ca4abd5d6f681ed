#pragma once
// Yielding to the event loop, as a long operation does between its steps.

namespace tw::ui {

// Processes the pending events once.
void yield();

} // namespace tw::ui
