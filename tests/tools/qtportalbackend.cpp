// qtportalbackend: a RemoteDesktop backend of the desktop portal that records what reaches it,
// for tests that run the real xdg-desktop-portal on a bus of their own.
//
// Usage:
//   qtportalbackend --name BUSNAME --record FILE [--answer N] [--close-after K]
//
// Owns BUSNAME on the session bus and serves org.freedesktop.impl.portal.RemoteDesktop with a
// keyboard. Every call is appended to FILE as one line, flushed at once:
//   CreateSession
//   SelectDevices types=<u> persist_mode=<u or ->
//   Start parent=<parent window>
//   key <keysym in hex> <1 pressed, 0 released>
//   Close
// Start answers N (default 0: granted; 1 cancelled by the user; 2 refused). With --close-after,
// the session is closed from the desktop's side after K keys. Prints "ready" once it serves.

#include "callrecord.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using tools::record;

class Session : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")
public:
    using QObject::QObject;

public slots:
    void Close()
    {
        record(QStringLiteral("Close"));
        closed = true;
    }

signals:
    void Closed();

public:
    bool closed = false;
};

class RemoteDesktop : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.RemoteDesktop")
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)
    Q_PROPERTY(uint version READ version)
public:
    RemoteDesktop(uint answer, int closeAfter) : answer_(answer), closeAfter_(closeAfter) {}

    uint availableDeviceTypes() const { return 1; }
    uint version() const { return 1; }

public slots:
    uint CreateSession(const QDBusObjectPath&, const QDBusObjectPath& sessionHandle, const QString&,
                       const QVariantMap&, QVariantMap& results)
    {
        record(QStringLiteral("CreateSession"));
        auto session = std::make_unique<Session>();
        QDBusConnection::sessionBus().registerObject(sessionHandle.path(), session.get(),
                                                     QDBusConnection::ExportAllSlots
                                                         | QDBusConnection::ExportAllSignals);
        sessions_[sessionHandle.path()] = std::move(session);
        results.insert(QStringLiteral("session_id"), sessionHandle.path());
        return 0;
    }

    uint SelectDevices(const QDBusObjectPath&, const QDBusObjectPath&, const QString&, const QVariantMap& options,
                       QVariantMap&)
    {
        const QVariant persist = options.value(QStringLiteral("persist_mode"));
        record(QStringLiteral("SelectDevices types=%1 persist_mode=%2")
                   .arg(options.value(QStringLiteral("types")).toUInt())
                   .arg(persist.isValid() ? persist.toString() : QStringLiteral("-")));
        return 0;
    }

    uint Start(const QDBusObjectPath&, const QDBusObjectPath&, const QString&, const QString& parentWindow,
               const QVariantMap&, QVariantMap& results)
    {
        record(QStringLiteral("Start parent=") + parentWindow);
        if (answer_ == 0)
            results.insert(QStringLiteral("devices"), 1u);
        return answer_;
    }

    void NotifyKeyboardKeysym(const QDBusObjectPath& sessionHandle, const QVariantMap&, int keysym, uint state)
    {
        record(QStringLiteral("key %1 %2").arg(static_cast<uint>(keysym), 0, 16).arg(state));
        if (closeAfter_ >= 0 && ++keys_ == closeAfter_) {
            const auto it = sessions_.find(sessionHandle.path());
            if (it != sessions_.end())
                emit it->second->Closed();
        }
    }

private:
    uint answer_;
    int closeAfter_;
    int keys_ = 0;
    std::map<QString, std::unique_ptr<Session>> sessions_;
};

QString option(const QStringList& args, const char* name, const QString& fallback = QString())
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString name = option(args, "--name");
    QFile file(option(args, "--record"));
    if (name.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "usage: qtportalbackend --name BUSNAME --record FILE [--answer N] [--close-after K]\n");
        return 2;
    }
    tools::recordFile() = &file;

    RemoteDesktop portal(option(args, "--answer", QStringLiteral("0")).toUInt(),
                         option(args, "--close-after", QStringLiteral("-1")).toInt());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(name)) {
        std::fprintf(stderr, "qtportalbackend: cannot serve %s: %s\n", qPrintable(name),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "qtportalbackend.moc"
