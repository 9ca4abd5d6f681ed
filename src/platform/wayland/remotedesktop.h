#pragma once
// A keyboard session of the desktop's RemoteDesktop portal (org.freedesktop.portal.Desktop on
// the session bus), over Qt D-Bus: the user's consent once, then keys by their keysyms.

#include "platform/keysyms.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <stdexcept>
#include <vector>

namespace tw::wayland {

// Why the portal types nothing; what() says it in a few words ("the desktop refused keyboard
// access").
class PortalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RemoteDesktop : public QObject {
    Q_OBJECT
public:
    // `tokenFile` keeps the portal's restore token (mode 0600), so that a portal of version 2
    // or later asks the user only once. Each answer of the portal, the user's consent
    // included, is waited for at most `answerTimeoutMs`, the windows staying live meanwhile.
    RemoteDesktop(QString tokenFile, int answerTimeoutMs);
    ~RemoteDesktop() override;

    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;

    // Creates a session with the keyboard only and starts it. Throws PortalError.
    void open();
    // True from a successful open() until close(), or until the desktop closes the session.
    bool isOpen() const { return !session_.isEmpty() && !closedByDesktop_; }

    // Presses and releases keys, in order; returns once the portal has taken every one.
    // Throws PortalError, also when the desktop closed the session.
    void send(const std::vector<KeysymEvent>& events);

    // Closes the session, if one is open. Never throws.
    void close() noexcept;

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onSessionClosed();

private:
    QVariantMap request(const QString& method, const QVariantList& leadingArgs, QVariantMap options,
                        const char* what);
    uint propertyOrThrow(const char* name);
    QString readToken() const;
    void writeToken(const QString& token) const;

    const QString tokenFile_;
    const int timeoutMs_;
    QString session_;
    bool closedByDesktop_ = false;
    int requests_ = 0;
    // The answer of the request being waited for.
    bool answered_ = false;
    uint response_ = 0;
    QVariantMap results_;
};

} // namespace tw::wayland
