#include "platform/notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace tw {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "Tickwell";
constexpr const char* kIconName = "tickwell";
constexpr int kServerDefaultTimeout = -1;

QDBusMessage methodCall(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                                          QLatin1String(method));
}

} // namespace

DBusNotifications::DBusNotifications(QObject* parent) : QObject(parent) {}

QString DBusNotifications::bodyFor(const QString& text, const QStringList& capabilities) {
    return capabilities.contains(QStringLiteral("body-markup")) ? text.toHtmlEscaped() : text;
}

// The service is asked for its capabilities first: a body with "<" or "&" in a task name must
// not be read as markup.
void DBusNotifications::notify(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(methodCall("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *watcher;
        if (capabilities.isError())
            return;  // no notification service
        send(summary, bodyFor(body, capabilities.value()));
    });
}

void DBusNotifications::send(const QString& summary, const QString& body) {
    QDBusMessage call = methodCall("Notify");
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("io.github.tickwell.Tickwell")}};
    call << QString::fromLatin1(kAppName) << 0u << QString::fromLatin1(kIconName) << summary << body << QStringList()
         << hints << kServerDefaultTimeout;
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace tw
