#pragma once
// An X server of the test's own: Xvfb on a free display (found with -displayfd), optionally
// the openbox window manager, a keyboard layout set with setxkbmap. DISPLAY points at it for
// as long as the object lives; the destructor stops everything and restores DISPLAY.
//
//     tw::test::XServer::Options options;
//     options.windowManager = true;
//     tw::test::XServer x(options);      // throws std::runtime_error when it cannot start
//     ... start X clients: they use DISPLAY ...
//     x.setLayout("us", "dvorak");
//
// Construct it before anything in the process connects to a display (use QTEST_GUILESS_MAIN
// or QTEST_APPLESS_MAIN, or a main() of your own that creates the server first). Every failure
// throws std::runtime_error with the server's log, so a test without Xvfb fails loudly.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace tw::test {

class XServer {
public:
    struct Options {
        bool windowManager = false;        // start openbox and wait until it runs
        QString layout = QStringLiteral("us");
        QString variant;                   // for example "dvorak"
        int width = 1280;
        int height = 1024;
        // More arguments for Xvfb, for example {"-extension", "X-Resource"} for a server
        // without that extension, or {"-listen", "tcp"} to take clients over TCP as well.
        QStringList serverArguments;
    };

    XServer();
    explicit XServer(const Options& options);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name, for example ":3".
    QString display() const { return display_; }

    // Sets the keyboard layout (and variant) with setxkbmap and waits until it is in place.
    void setLayout(const QString& layout, const QString& variant = QString());

    void startWindowManager();
    void stopWindowManager();
    bool hasWindowManager() const { return wmPid_ > 0; }

    // Ends the X server at once, for tests of a display that goes away. DISPLAY keeps naming
    // it until the destructor.
    void stop();

private:
    void stopProcess(pid_t& pid);
    QString logTail(const QString& name) const;

    QTemporaryDir dir_;
    QString display_;
    QByteArray previousDisplay_;
    bool hadDisplay_ = false;
    pid_t serverPid_ = -1;
    pid_t wmPid_ = -1;
};

} // namespace tw::test
