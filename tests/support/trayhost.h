#pragma once
// A system tray of the test's own: trayer, the embedding tray (a panel at the top right of the
// screen), on the X server named by DISPLAY. The constructor returns once the tray owns the
// system tray selection of screen 0 and throws std::runtime_error with trayer's log when it
// cannot start; the destructor ends it and waits until the selection is free.

#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

namespace tw::test {

class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Where the panel stands on the screen.
    static QRect panelArea();

private:
    QTemporaryDir dir_;
    QProcess trayer_;
};

// True while some program owns the system tray selection of screen 0 of DISPLAY.
bool trayOwned();

} // namespace tw::test
