#pragma once
// Small window-system services: yielding, the busy pointer, centring, keeping on top.

#include "platform/eventloop.h"

class QWidget;

namespace tw::ui {

// Shows the hourglass pointer over the whole application (idempotent).
void setHourglass();
// Restores the normal pointer (idempotent).
void restorePointer();
bool isHourglass();

// left = (screen width - window width) / 2, top = (screen height - window height) / 2.
void centre(QWidget* window);
// Places `window` with its centre on the centre of `owner`, kept inside the owner's screen;
// on the screen's centre when there is no owner.
void centreOn(QWidget* window, const QWidget* owner);

// Shows `window` and paints it once the window system has mapped it (waiting for that at most
// a second), for a window that must show its state while the caller blocks.
void showPainted(QWidget* window);

// Keeps `window` above all other windows without moving or resizing it, or drops that state.
// Return true on success.
bool keepOnTop(QWidget* window);
bool resetOnTop(QWidget* window);
// For tests of a window system that refuses: while set, the two calls above change nothing
// and report failure.
void setOnTopRefused(bool refused);

} // namespace tw::ui
