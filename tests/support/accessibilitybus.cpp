#include "accessibilitybus.h"

#include "childprocess.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tw::test {

namespace {

const char* const kLauncher = "/usr/libexec/at-spi-bus-launcher";

} // namespace

AccessibilityBus::AccessibilityBus() {
    if (!dir_.isValid())
        throw std::runtime_error("AccessibilityBus: no temporary folder for the logs");
    if (!QFileInfo(QString::fromLatin1(kLauncher)).isExecutable())
        throw std::runtime_error(std::string("AccessibilityBus: no ") + kLauncher + " (package at-spi2-core)");
    hadAddress_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    previousAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");

    address_ = QString::fromStdString(
        spawnForLine({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"},
                     dir_.filePath(QStringLiteral("bus.log")), busPid_));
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
