#pragma once
// Program control on an X11 display: programs started with posix_spawn, their windows found
// through _NET_WM_PID, keys typed with XTest whatever the keyboard layout.

#include "platform/programs.h"

#include <memory>

namespace tw {

// The X11 implementation. The display is opened on first use, so a missing display is an
// error of the operation that needs it, not of the program's start.
std::unique_ptr<Programs> makeX11Programs();

} // namespace tw
