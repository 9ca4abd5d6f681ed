#include "recordingnotifications.h"

#include <QDBusConnectionInterface>
#include <QUuid>

#include <stdexcept>

namespace tw::test {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
} // namespace

RecordingNotifications::RecordingNotifications(const QStringList& capabilities)
    : connectionName_(QStringLiteral("recording-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      capabilities_(capabilities) {
    const QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
    if (!bus.isConnected())
        throw std::runtime_error("RecordingNotifications: no bus at " + busAddress.toStdString() + ": " +
                                 bus.lastError().message().toStdString());
    if (!bus.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QLatin1String(kService)))
        throw std::runtime_error("RecordingNotifications: cannot serve org.freedesktop.Notifications: " +
                                 bus.lastError().message().toStdString());
}

RecordingNotifications::~RecordingNotifications() {
    QDBusConnection bus(connectionName_);
    bus.unregisterService(QLatin1String(kService));
    bus.unregisterObject(QLatin1String(kPath));
    QDBusConnection::disconnectFromBus(connectionName_);
}

QStringList RecordingNotifications::GetCapabilities() { return capabilities_; }

uint RecordingNotifications::Notify(const QString& appName, uint /*replacesId*/, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int /*expireTimeout*/) {
    received.append({appName, appIcon, summary, body, actions, hints});
    return static_cast<uint>(received.size());
}

void RecordingNotifications::CloseNotification(uint /*id*/) {}

QString RecordingNotifications::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Tickwell tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("recording-notifications");
}

} // namespace tw::test
