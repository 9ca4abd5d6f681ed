// qtportalfrontend: a stand-in for a desktop portal of version 2 (which Debian 12's
// xdg-desktop-portal is not), serving org.freedesktop.portal.RemoteDesktop on the session bus
// itself, for tests of the consent that the portal remembers by a restore token.
//
// Usage:
//   qtportalfrontend --record FILE [--silent]
//
// Owns org.freedesktop.portal.Desktop. Each request is answered by the Response signal of its
// Request object, as a real portal does; Start grants the keyboard and hands out a new
// restore token "token-N" each time. With --silent, Start is never answered. Every call is
// appended to FILE as one line, flushed at once:
//   CreateSession
//   SelectDevices types=<u> persist_mode=<u or -> restore_token=<s or ->
//   Start
//   key <keysym in hex> <state>
//   Close
// Prints "ready" once it serves.

#include "callrecord.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using tools::record;

class Session : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public slots:
    void Close() { record(QStringLiteral("Close")); }
signals:
    void Closed(const QVariantMap& details);
};

class RemoteDesktop : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)
    Q_PROPERTY(uint version READ version)
public:
    explicit RemoteDesktop(bool silent) : silent_(silent) {}
    uint availableDeviceTypes() const { return 1; }
    uint version() const { return 2; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        record(QStringLiteral("CreateSession"));
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender() + QLatin1Char('/')
                                + options.value(QStringLiteral("session_handle_token")).toString();
        sessions_.push_back(std::make_unique<Session>());
        QDBusConnection::sessionBus().registerObject(session, sessions_.back().get(),
                                                     QDBusConnection::ExportAllSlots);
        return respond(options, 0, {{QStringLiteral("session_handle"), session}});
    }

    QDBusObjectPath SelectDevices(const QDBusObjectPath&, const QVariantMap& options)
    {
        const auto text = [&](const char* key) {
            const QVariant v = options.value(QLatin1String(key));
            return v.isValid() ? v.toString() : QStringLiteral("-");
        };
        record(QStringLiteral("SelectDevices types=%1 persist_mode=%2 restore_token=%3")
                   .arg(text("types"), text("persist_mode"), text("restore_token")));
        return respond(options, 0, {});
    }

    QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options)
    {
        record(QStringLiteral("Start"));
        if (silent_)
            return requestPath(options);
        return respond(options, 0,
                       {{QStringLiteral("devices"), 1u},
                        {QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(++tokens_)}});
    }

    void NotifyKeyboardKeysym(const QDBusObjectPath&, const QVariantMap&, int keysym, uint state)
    {
        record(QStringLiteral("key %1 %2").arg(static_cast<uint>(keysym), 0, 16).arg(state));
    }

private:
    // The caller's unique name as request paths spell it: ":1.5" is "1_5".
    QString sender() const
    {
        QString name = message().service().mid(1);
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        return name;
    }

    QDBusObjectPath requestPath(const QVariantMap& options) const
    {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender() + QLatin1Char('/')
                               + options.value(QStringLiteral("handle_token")).toString());
    }

    // The request's path now; its Response once the reply is on its way.
    QDBusObjectPath respond(const QVariantMap& options, uint response, const QVariantMap& results)
    {
        const QDBusObjectPath path = requestPath(options);
        QTimer::singleShot(0, [path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(path.path(), QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            QDBusConnection::sessionBus().send(signal);
        });
        return path;
    }

    bool silent_;
    int tokens_ = 0;
    std::vector<std::unique_ptr<Session>> sessions_;
};

QString option(const QStringList& args, const char* name)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QFile file(option(args, "--record"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "usage: qtportalfrontend --record FILE [--silent]\n");
        return 2;
    }
    tools::recordFile() = &file;

    RemoteDesktop portal(args.contains(QStringLiteral("--silent")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "qtportalfrontend: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "qtportalfrontend.moc"
