#pragma once
// One Xlib connection of our own. Protocol errors on it are recorded instead of ending the
// process, and a lost server (I/O error) marks the connection broken instead of calling exit().

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace tw::x11 {

class XConnection {
public:
    // Opens the display named by DISPLAY. Throws LaunchError (kind Other) with a clear
    // message when there is no DISPLAY or the server cannot be reached.
    static std::unique_ptr<XConnection> open();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return dpy_; }
    Window root() const { return DefaultRootWindow(dpy_); }
    const std::string& name() const { return name_; }

    // True once the connection to the server was lost; every later request is void.
    bool broken() const;
    // Throws LaunchError (Other) when the connection is broken.
    void checkAlive() const;

    // Counts protocol errors: sync(), then compare errorCount() with a count taken before.
    unsigned long errorCount() const;
    // Waits until the server has processed every request sent so far.
    void sync() const;

    Atom atom(const char* name) const;

    // True when the server can tell which process made a window: the X-Resource extension
    // 1.2 or later, on a display reached through a local socket (a server elsewhere knows
    // process ids of its own machine only). Asked once per connection.
    bool knowsClientPids() const;

    struct State; // what the error handlers record for this connection

private:
    XConnection(Display* dpy, std::string name);

    Display* dpy_;
    std::string name_;
    std::shared_ptr<State> state_;
    mutable std::optional<bool> knowsClientPids_;
    friend int handleXError(Display*, XErrorEvent*);
    friend int handleXIOError(Display*);
    friend void handleXIOErrorExit(Display*, void*);
};

// The message of a lost or missing display, for errors raised outside XConnection.
std::string lostDisplayMessage(const std::string& displayName);

} // namespace tw::x11
