#pragma once
// What assistive technology (a screen reader) is told of a widget beyond what Qt infers: the
// role of a window or a container whose class alone does not say it (a plain widget shown as
// a dialog, a frame that groups radio buttons, an alert).

#include <QAccessible>

class QAbstractButton;
class QWidget;

namespace tw::accessible {

// From now on `widget` reads as `role`, with its accessibleName (for a window, its title) and
// accessibleDescription. Call it before the widget is first shown.
void setRole(QWidget* widget, QAccessible::Role role);

// `button` reads as a radio button, although it is not auto-exclusive: its window keeps the
// choices exclusive itself (so that each choice stays a stop of its own for Tab).
void setRadioRole(QAbstractButton* button);

// Tells assistive technology that `widget`'s value changed (it reads text(Value) again).
void valueChanged(QWidget* widget);

// Announces `window` (an alert) as it appears, with its name and description.
void alert(QWidget* window);

} // namespace tw::accessible
