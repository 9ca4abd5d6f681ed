#pragma once
// Program control: start a program, find and activate its window, type keys into it.

#include "platform/errors.h"

#include <QString>
#include <QtGlobal>

namespace tw {

// Identifies a started program: the process id of the started process.
using TaskId = qint64;

// Window states of a started program; the program gets the focus in each.
enum WindowState { WindowNormal = 1, WindowMinimised = 2, WindowMaximised = 3 };

// How programs are run in a Wayland session (settings StartUnderX11 and WaylandPortal).
struct DesktopOptions {
    // Started programs get the variables that make their toolkits open X11 windows.
    bool startUnderX11 = true;
    // Keys for a program that opened no X window go through the desktop's portal.
    bool waylandPortal = true;
};

class Programs {
public:
    virtual ~Programs() = default;

    // Starts the program of `commandLine` (split by the usual quoting rules, never given to a
    // shell) in `windowState`, returning at once. The window state is applied when the
    // program's window appears. Throws LaunchError with its kind.
    virtual TaskId start(const QString& commandLine, int windowState) = 0;

    // True when the program started as `task` (or a descendant of it) has a top-level window
    // now. Never blocks.
    virtual bool hasWindow(TaskId task) = 0;

    // Raises and focuses the program's window, waiting up to `waitMs` for it to appear
    // (-1: windowTimeoutMs()). Throws LaunchError when it has no window; in a Wayland session
    // a program with no X window is left to the compositor, which focuses new windows, and
    // its keys go through the portal (see sendKeys).
    virtual void activate(TaskId task, int waitMs = -1) = 0;

    // Types `keys`, in the key syntax, into the window activated just before (else, in a run,
    // the one that took the run's first keys, else the one focused now) and returns once the display has processed every event. Typing waits for
    // the user to let go of held keys and for another program's keyboard grab to end, and
    // stops with a LaunchError naming the cause when the window loses the focus. No key
    // stays held, also after an error. Throws
    // KeySyntaxError for a malformed string and LaunchError when there is no display or no
    // key could be delivered. In a Wayland session, keys for the program started last that
    // has no X window go through the desktop's RemoteDesktop portal.
    virtual void sendKeys(const QString& keys) = 0;

    // How long a started program's window is waited for.
    virtual int windowTimeoutMs() const = 0;

    // The options for the runs from now on.
    virtual void setDesktopOptions(const DesktopOptions& options) = 0;

    // A run begins: keys sent in it without an activation go to the window that held the
    // focus at its first keys, and fail when that window has lost the focus since.
    virtual void beginRun() = 0;

    // The run is over, by success or failure: lets go of what it held (a portal session).
    // Never throws.
    virtual void endRun() = 0;
};

} // namespace tw
