#pragma once
// A desktop notification service of the test's own: it takes the name
// org.freedesktop.Notifications on a bus (a SessionBus) and records every notification it is
// sent. It answers on the event loop of the thread that made it, so a test waits for it with
// QTRY_ macros.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tw::test {

struct ReceivedNotification {
    QString appName;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

class RecordingNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Serves with `capabilities` (for example "body", "body-markup") on the session bus that
    // DBUS_SESSION_BUS_ADDRESS names (a SessionBus). Throws std::runtime_error when the name
    // cannot be taken.
    explicit RecordingNotifications(const QStringList& capabilities);
    ~RecordingNotifications() override;

    QList<ReceivedNotification> received;

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QString connectionName_;
    QStringList capabilities_;
};

} // namespace tw::test
