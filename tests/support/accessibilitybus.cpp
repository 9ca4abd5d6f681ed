#include "accessibilitybus.h"

#include "childprocess.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tw::test {

namespace {

const char* const kLauncher = "/usr/libexec/at-spi-bus-launcher";

// Reads what a child writes on `fd` up to its first newline, for up to 20 seconds.
std::string readLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return line.find('\n') == std::string::npos ? std::string() : line.substr(0, line.find('\n'));
}

} // namespace

AccessibilityBus::AccessibilityBus() {
    if (!dir_.isValid())
        throw std::runtime_error("AccessibilityBus: no temporary folder for the logs");
    if (!QFileInfo(QString::fromLatin1(kLauncher)).isExecutable())
        throw std::runtime_error(std::string("AccessibilityBus: no ") + kLauncher + " (package at-spi2-core)");
    hadAddress_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    previousAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("AccessibilityBus: pipe failed");
    const int childFd = fds[1] == 3 ? 4 : 3;
    try {
        busPid_ = spawnLogged({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address=" + std::to_string(childFd)},
                              dir_.filePath(QStringLiteral("bus.log")), fds[1], childFd);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    address_ = QString::fromStdString(readLine(fds[0]));
    ::close(fds[0]);
    if (address_.isEmpty()) {
        const QString log = logTail(QStringLiteral("bus.log"));
        stopChild(busPid_);
        throw std::runtime_error("AccessibilityBus: dbus-daemon did not start: " + log.toStdString());
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    try {
        launcherPid_ = spawnLogged({kLauncher}, dir_.filePath(QStringLiteral("launcher.log")));
    } catch (...) {
        stopChild(busPid_);
        throw;
    }
}

AccessibilityBus::~AccessibilityBus() {
    stopChild(launcherPid_);
    stopChild(busPid_);
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    if (hadAddress_)
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QString AccessibilityBus::logTail(const QString& name) const {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    return QString::fromLocal8Bit(file.readAll().right(2000));
}

} // namespace tw::test
