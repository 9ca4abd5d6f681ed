#pragma once
// The desktop's accessibility bus for one test: a private session bus (dbus-daemon) with the
// AT-SPI bus launcher on it, the way a desktop with a screen reader runs them. While it lives,
// DBUS_SESSION_BUS_ADDRESS points at it and QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set, so a Qt
// application made afterwards (on the xcb platform) turns its accessibility on and sends its
// events. The destructor stops both and restores the environment.
//
// Construct it before the QApplication. Every failure throws std::runtime_error with the
// log, so a test without the bus fails loudly.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace tw::test {

class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    QString address() const { return address_; }

private:
    QString logTail(const QString& name) const;

    QTemporaryDir dir_;
    QString address_;
    pid_t busPid_ = -1;
    pid_t launcherPid_ = -1;
    bool hadAddress_ = false;
    QByteArray previousAddress_;
};

} // namespace tw::test
