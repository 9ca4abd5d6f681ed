#pragma once
// The date and time pickers of the wizard, the properties dialog and the reminder setup.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace tw {

class ProgramState;

enum class Picker { frmCal, frmCal4Prop, frmCal4Rem, frmCalWiz, Form3, frmRemClock };

// Opens the picker, or only brings it forward when it is already open. On OK (or a calendar's
// double click) it calls `write` with "mm/dd/yy" (calendars) or "hh:nn AM/PM" (clocks), unless
// `owner` has been destroyed or hidden meanwhile; Cancel and Esc write nothing. The pickers
// read today and now from state.clock(). A picker is a modeless dialog in front of the
// owner's window, centred on the screen, and closes with that window when it is destroyed.
void openPicker(Picker which, ProgramState& state, QWidget* owner, std::function<void(const QString&)> write);

// The picker's dialog while it is open (its objectName is the picker's name), else nullptr.
QDialog* openPickerWindow(Picker which);

} // namespace tw
