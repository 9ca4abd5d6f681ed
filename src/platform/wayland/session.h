#pragma once
// The kind of desktop session Tickwell runs in, and what that means for the programs it starts.

#include <QStringList>

namespace tw::wayland {

// A Wayland session is one where WAYLAND_DISPLAY is set and not empty.
bool isWaylandSession();

// The assignments ("NAME=value") that make GTK, Qt, SDL, Firefox, Clutter and Electron
// programs open X11 windows, which Xwayland shows and the X11 path can type into.
QStringList x11ToolkitVariables();

} // namespace tw::wayland
