#pragma once
// Small window-system services: yielding, the busy pointer, centring, keeping on top.

class QWidget;

namespace tw::ui {

// Processes the pending window events once, as a long operation does between its steps.
void yield();

// Shows the hourglass pointer over the whole application (idempotent).
void setHourglass();
// Restores the normal pointer (idempotent).
void restorePointer();
bool isHourglass();

// left = (screen width - window width) / 2, top = (screen height - window height) / 2.
void centre(QWidget* window);

// Keeps `window` above all other windows without moving or resizing it, or drops that state.
// Return true on success.
bool keepOnTop(QWidget* window);
bool resetOnTop(QWidget* window);

} // namespace tw::ui
