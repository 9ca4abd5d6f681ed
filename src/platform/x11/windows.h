#pragma once
// The top-level windows of started programs: finding them by process, applying a window
// state, raising and focusing them. EWMH is used where a window manager offers it, plain
// Xlib otherwise.

#include "platform/x11/xconnection.h"

#include <X11/Xlib.h>

#include <sys/types.h>

namespace tw::x11 {

// What the running window manager, if any, announces.
struct WindowManager {
    bool present = false;      // a valid _NET_SUPPORTING_WM_CHECK
    bool clientList = false;   // _NET_CLIENT_LIST
    bool activeWindow = false; // _NET_ACTIVE_WINDOW
    bool maximise = false;     // _NET_WM_STATE with both _NET_WM_STATE_MAXIMIZED_*
};
WindowManager windowManager(const XConnection& conn);

// True when `pid` is `ancestor` or one of its descendants (by the parent links in /proc).
bool isSameOrDescendant(pid_t pid, pid_t ancestor);

// The top-level window of `task` that is ready for use: managed by the window manager, or
// mapped when there is none. None if it has none. A window is the task's when its
// _NET_WM_PID is the task or a descendant of it; a window without _NET_WM_PID is judged by the
// process that the X server knows for the client that made it (X-Resource), where it knows
// one. Prefers a main window to a transient one, then the first mapped.
Window findProgramWindow(const XConnection& conn, pid_t task);

// Applies a window state (1 normal, 2 minimised, 3 maximised; others count as normal) and,
// except for minimised, gives the window the focus. Returns false when the focus could not
// be given within `focusWaitMs`.
bool applyWindowState(const XConnection& conn, Window window, int state, int focusWaitMs);

// Raises and focuses `window` (de-iconifying it), then waits up to `focusWaitMs` until it
// holds the input focus. Returns whether it does.
bool activateWindow(const XConnection& conn, Window window, int focusWaitMs);

// True when `window` holds the input focus for `ms` without a break.
bool keepsFocus(const XConnection& conn, Window window, int ms);

// True when the input focus is on `window`, inside it or on its frame.
bool hasFocus(const XConnection& conn, Window window);

// True when the focus window `focus` (as XGetInputFocus gives it) is `window`, inside it or
// its frame.
bool focusWithin(const XConnection& conn, Window focus, Window window);

// The top-level client window that holds `window` (the window itself, an ancestor, or the
// client inside a window manager's frame); None when there is none.
Window clientWindowOf(const XConnection& conn, Window window);

// True when `window` lists `protocol` (for example "_NET_WM_PING") in its WM_PROTOCOLS.
bool supportsProtocol(const XConnection& conn, Window window, const char* protocol);

// True when the X server puts the two windows in the same client's resources (X-Resource);
// false when it cannot tell.
bool sameClient(const XConnection& conn, Window a, Window b);

// The topmost viewable override-redirect child of the root (a menu, a pop-up, a locker's
// cover), None when there is none.
Window topmostOverrideRedirect(const XConnection& conn);

} // namespace tw::x11
