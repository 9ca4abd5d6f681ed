#pragma once
// Desktop notifications: a short notice that reaches the user while Tickwell's windows are out
// of sight. Tests run the real one against a recording service on a private session bus.

#include <QObject>
#include <QString>

namespace tw {

class Notifications {
public:
    virtual ~Notifications() = default;
    // Sends a notification with `summary` as its heading and `body` as plain text. Returns at
    // once; without a notification service nothing happens.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// The notification service of the desktop (org.freedesktop.Notifications on the session bus).
// Every call is asynchronous, so a slow or missing service never holds up the program.
class DBusNotifications : public QObject, public Notifications {
    Q_OBJECT
public:
    explicit DBusNotifications(QObject* parent = nullptr);
    void notify(const QString& summary, const QString& body) override;

    // The body as sent to a service with these capabilities: one that reads markup in the
    // body ("body-markup") gets the text escaped, so that it shows as written.
    static QString bodyFor(const QString& text, const QStringList& capabilities);

private:
    void send(const QString& summary, const QString& body);
};

} // namespace tw
