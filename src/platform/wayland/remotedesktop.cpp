#include "platform/wayland/remotedesktop.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace tw::wayland {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint kKeyboard = 1;
// Remember the user's consent until the user revokes it.
constexpr uint kPersistUntilRevoked = 2;
// Start's answers other than success.
constexpr uint kCancelled = 1;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

PortalError callError(const QDBusError& error, const char* what)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return PortalError("no desktop portal is running (org.freedesktop.portal.Desktop is not on the session bus)");
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownProperty:
    case QDBusError::InvalidArgs:
        return PortalError("the desktop's portal offers no remote keyboard (no RemoteDesktop portal)");
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return PortalError(std::string("the desktop's portal did not answer when asked to ") + what);
    default:
        return PortalError(std::string("the desktop's portal could not ") + what + ": "
                           + error.message().toStdString());
    }
}

// Runs the event loop until `done` holds or `deadline` passes; the windows stay live.
template <typename Done>
bool waitFor(Done done, const QDeadlineTimer& deadline)
{
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

RemoteDesktop::RemoteDesktop(QString tokenFile, int answerTimeoutMs)
    : tokenFile_(std::move(tokenFile)), timeoutMs_(answerTimeoutMs)
{
}

RemoteDesktop::~RemoteDesktop()
{
    close();
}

uint RemoteDesktop::propertyOrThrow(const char* name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QString::fromLatin1(name);
    const QDBusMessage reply = bus().call(get, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw callError(QDBusError(reply), "tell its version");
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

void RemoteDesktop::open()
{
    close();
    closedByDesktop_ = false;
    if (!bus().isConnected())
        throw PortalError("there is no session bus to reach the desktop's portal");

    const uint version = propertyOrThrow("version");
    if ((propertyOrThrow("AvailableDeviceTypes") & kKeyboard) == 0)
        throw PortalError("the desktop's portal offers no remote keyboard");

    const QString sessionToken = QStringLiteral("tickwell_%1").arg(QCoreApplication::applicationPid());
    const QVariantMap created = request(QStringLiteral("CreateSession"), {},
                                        {{QStringLiteral("session_handle_token"), sessionToken}},
                                        "create a keyboard session");
    session_ = created.value(QStringLiteral("session_handle")).toString();
    if (session_.isEmpty())
        throw PortalError("the desktop's portal created no session");
    bus().connect(kService, session_, kSession, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));

    try {
        QVariantMap select{{QStringLiteral("types"), kKeyboard}};
        if (version >= 2) {
            select.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
            const QString token = readToken();
            if (!token.isEmpty())
                select.insert(QStringLiteral("restore_token"), token);
        }
        const QDBusObjectPath session(session_);
        request(QStringLiteral("SelectDevices"), {QVariant::fromValue(session)}, select, "select the keyboard");
        const QVariantMap started = request(QStringLiteral("Start"), {QVariant::fromValue(session), QString()}, {},
                                            "start the keyboard session");
        if ((started.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0)
            throw PortalError("the desktop refused keyboard access");
        if (version >= 2) {
            const QString token = started.value(QStringLiteral("restore_token")).toString();
            if (!token.isEmpty())
                writeToken(token);
        }
    } catch (...) {
        close();
        throw;
    }
}

QVariantMap RemoteDesktop::request(const QString& method, const QVariantList& leadingArgs, QVariantMap options,
                                   const char* what)
{
    // The answer comes as the Response signal of a Request object whose path follows from our
    // bus name and the token; we listen there before asking, so that no answer is missed.
    const QString token = QStringLiteral("tickwell_%1_%2").arg(QCoreApplication::applicationPid()).arg(++requests_);
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = bus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;

    answered_ = false;
    results_.clear();
    const auto listen = [this](const QString& at) {
        bus().connect(kService, at, kRequest, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    };
    const auto stopListening = [this](const QString& at) {
        bus().disconnect(kService, at, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    };
    listen(path);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    QVariantList args = leadingArgs;
    args << options;
    call.setArguments(args);
    const QDeadlineTimer deadline(timeoutMs_);
    QDBusPendingCall pending = bus().asyncCall(call, timeoutMs_);
    if (!waitFor([&] { return pending.isFinished(); }, deadline)) {
        stopListening(path);
        throw PortalError(std::string("the desktop's portal did not answer when asked to ") + what);
    }
    const QDBusPendingReply<QDBusObjectPath> reply(pending);
    if (reply.isError()) {
        stopListening(path);
        throw callError(reply.error(), what);
    }
    if (reply.value().path() != path) {
        // An older portal names the request by a path of its own.
        stopListening(path);
        path = reply.value().path();
        listen(path);
    }

    const bool answered = waitFor([this] { return answered_; }, deadline);
    stopListening(path);
    if (!answered) {
        QDBusMessage closeRequest = QDBusMessage::createMethodCall(kService, path, kRequest, QStringLiteral("Close"));
        bus().send(closeRequest);
        throw PortalError(std::string("the desktop did not answer within ") + std::to_string(timeoutMs_ / 1000)
                          + " s when asked to " + what);
    }
    if (response_ == kCancelled)
        throw PortalError("keyboard access was cancelled");
    if (response_ != 0)
        throw PortalError("the desktop refused keyboard access");
    return results_;
}

void RemoteDesktop::onResponse(uint response, const QVariantMap& results)
{
    response_ = response;
    results_ = results;
    answered_ = true;
}

void RemoteDesktop::onSessionClosed()
{
    closedByDesktop_ = true;
}

void RemoteDesktop::send(const std::vector<KeysymEvent>& events)
{
    const auto closedError = [] {
        return PortalError("the desktop closed the keyboard session while the macro was typed");
    };
    if (session_.isEmpty())
        throw PortalError("no keyboard session of the desktop's portal is open");
    const QDBusObjectPath session(session_);
    for (const KeysymEvent& event : events) {
        if (closedByDesktop_)
            throw closedError();
        QDBusMessage notify =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("NotifyKeyboardKeysym"));
        notify << QVariant::fromValue(session) << QVariantMap() << static_cast<int>(event.keysym)
               << (event.pressed ? 1u : 0u);
        const QDBusMessage reply = bus().call(notify, QDBus::Block, timeoutMs_);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // The Closed signal may be on its way: let it arrive before naming the cause.
            QCoreApplication::processEvents();
            if (closedByDesktop_)
                throw closedError();
            throw callError(QDBusError(reply), "type a key");
        }
    }
    QCoreApplication::processEvents();
    if (closedByDesktop_)
        throw closedError();
}

void RemoteDesktop::close() noexcept
{
    if (session_.isEmpty())
        return;
    bus().disconnect(kService, session_, kSession, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
    if (!closedByDesktop_) {
        const QDBusMessage closeSession =
            QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close"));
        bus().call(closeSession, QDBus::Block, timeoutMs_);
    }
    session_.clear();
}

QString RemoteDesktop::readToken() const
{
    QFile file(tokenFile_);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

void RemoteDesktop::writeToken(const QString& token) const
{
    // The token stands for the user's consent: readable by its owner only.
    if (files::writeAtomically(tokenFile_, token.toUtf8() + '\n'))
        QFile::setPermissions(tokenFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tw::wayland
