#include "editing/pickers.h"

#include "editing/frmCal.h"
#include "editing/frmClock.h"
#include "store/programstate.h"

#include <QPointer>
#include <map>

namespace tw {

namespace {

std::map<Picker, QPointer<QDialog>>& openPickers() {
    static std::map<Picker, QPointer<QDialog>> pickers;
    return pickers;
}

QString nameOf(Picker which) {
    switch (which) {
    case Picker::frmCal: return QStringLiteral("frmCal");
    case Picker::frmCal4Prop: return QStringLiteral("frmCal4Prop");
    case Picker::frmCal4Rem: return QStringLiteral("frmCal4Rem");
    case Picker::frmCalWiz: return QStringLiteral("frmCalWiz");
    case Picker::Form3: return QStringLiteral("Form3");
    case Picker::frmRemClock: return QStringLiteral("frmRemClock");
    }
    return QString();
}

bool isCalendar(Picker which) {
    return which == Picker::frmCal || which == Picker::frmCal4Prop || which == Picker::frmCal4Rem;
}

// Hands the picked text to `write` while the owner is still there and shown.
template <class Dialog>
void connectWrite(Dialog* dialog, QWidget* owner, std::function<void(const QString&)> write) {
    QObject::connect(dialog, &Dialog::picked, dialog,
                     [guard = QPointer<QWidget>(owner), hadOwner = owner != nullptr,
                      write = std::move(write)](const QString& text) {
                         if (hadOwner && (guard.isNull() || !guard->isVisible()))
                             return;
                         if (write)
                             write(text);
                     });
}

} // namespace

QDialog* openPickerWindow(Picker which) {
    const auto it = openPickers().find(which);
    if (it == openPickers().end() || it->second.isNull() || !it->second->isVisible())
        return nullptr;
    return it->second.data();
}

void openPicker(Picker which, ProgramState& state, QWidget* owner, std::function<void(const QString&)> write) {
    if (QDialog* open = openPickerWindow(which)) {
        open->raise();
        open->activateWindow();
        return;
    }
    QWidget* parent = owner ? owner->window() : nullptr;
    QDialog* dialog = nullptr;
    if (isCalendar(which)) {
        auto* calendar = new frmCal(nameOf(which), state.clock(), parent);
        connectWrite(calendar, owner, std::move(write));
        dialog = calendar;
    } else {
        auto* clock = new frmClock(nameOf(which), state.clock(), parent);
        connectWrite(clock, owner, std::move(write));
        dialog = clock;
    }
    // Closed by OK, Cancel or Esc, the picker is gone; the next open makes a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openPickers()[which] = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace tw
