#pragma once
// A D-Bus session bus of the test's own: dbus-daemon on a private socket. DBUS_SESSION_BUS_ADDRESS
// points at it for as long as the object lives. Construct it before anything in the process
// uses the session bus (Qt keeps the first connection it makes). The constructor throws
// std::runtime_error with the daemon's log when it cannot start, so a test on a machine
// without dbus-daemon fails loudly.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <exception>
#include <memory>

namespace tw::test {

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    QString address() const { return address_; }

    // What to put in DBUS_SESSION_BUS_ADDRESS for a process that must find no session bus.
    static QByteArray nowhere();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// A test's main(): starts the bus first, then the application `App` and the test object `Test`.
template <class App, class Test> int execOnSessionBus(int argc, char* argv[]) {
    std::unique_ptr<SessionBus> bus;
    try {
        bus = std::make_unique<SessionBus>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No session bus for the test: %s\n", e.what());
        return 1;
    }
    App app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tw::test
