#pragma once
// A Wayland desktop session of the test's own, as a user has it: a headless sway with
// Xwayland, run by an ordinary user (the test's own, or "nobody" when the test runs as root), a
// private dbus-daemon, and optionally the real xdg-desktop-portal with the recording
// RemoteDesktop backend of tests/tools/qtportalbackend.
//
//     WaylandSession::Options options;
//     options.portal = WaylandSession::Portal::Refusing;
//     WaylandSession session(options);     // throws std::runtime_error, with the logs
//     session.start(program, {TICKWELL_BINARY, "--home", folder});
//
// Programs started with start() run as the session's user with only the session's variables:
// WAYLAND_DISPLAY, DISPLAY (Xwayland), XDG_RUNTIME_DIR, XDG_SESSION_TYPE=wayland,
// DBUS_SESSION_BUS_ADDRESS, HOME, PATH and LANG, plus the extra ones given. The destructor
// ends every process of the session.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>
#include <vector>

namespace tw::test {

// The configuration of a private session bus listening on `socketPath`, with no service that
// it could start by itself: only what a test starts is there.
QByteArray privateBusConfig(const QString& socketPath);

class WaylandSession {
public:
    enum class Portal {
        None,       // nothing owns org.freedesktop.portal.Desktop
        NoBackend,  // the portal runs, but no RemoteDesktop backend (as on wlroots desktops)
        Granting,   // the recording backend grants keyboard access
        Cancelled,  // it answers Start with 1 (the user cancelled)
        Refusing,   // it answers Start with 2
    };
    struct Options {
        Portal portal = Portal::Granting;
        // The backend closes the session after this many keys (-1: never).
        int closeAfterKeys = -1;
    };

    explicit WaylandSession(const Options& options);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // A folder owned by the session's user, for program folders and output files.
    QString newUserFolder();
    // Hands `path` (and all below it) to the session's user.
    void giveToUser(const QString& path) const;

    // Starts `argv` as the session's user with the session's environment and `extraEnv`
    // ("NAME=value"), its output forwarded to the test's.
    void start(QProcess& process, const QStringList& argv, const QStringList& extraEnv = {}) const;

    // Runs `argv` as the session's user, as start() does, and returns its standard output.
    QByteArray output(const QStringList& argv) const;

    // What the backend recorded, one line per call (see qtportalbackend).
    QStringList portalRecord() const;
    // The keysym events it received, as "keysym-hex state" lines.
    QStringList portalKeys() const;

    QString waylandDisplay() const { return waylandDisplay_; }
    QString x11Display() const { return x11Display_; }

private:
    QStringList sessionEnvironment() const;
    void allowSanitizerReports() const;
    QStringList asUser(const QStringList& argv, const QStringList& env) const;
    QProcess& launch(const QString& name, const QStringList& argv, const QStringList& env);
    QString logs() const;
    [[noreturn]] void fail(const QString& what) const;

    QTemporaryDir dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool switchUser_ = false;
    QString runtimeDir_, home_, record_;
    QString waylandDisplay_, x11Display_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    QStringList processNames_;
    int folders_ = 0;
};

} // namespace tw::test
