#pragma once
// Program control on an X11 display: programs started detached without a shell, their
// windows found through _NET_WM_PID or the X server's client ids, keys typed with XTest whatever the keyboard layout.

#include "platform/programs.h"

#include <memory>

namespace tw {

// The X11 implementation. The display is opened on first use, so a missing display is an
// error of the operation that needs it, not of the program's start. The time a started
// program's window is waited for comes from TICKWELL_WINDOW_TIMEOUT_MS (milliseconds,
// default 10000).
std::unique_ptr<Programs> makeX11Programs();

} // namespace tw
