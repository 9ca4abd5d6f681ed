#include "platform/x11/xconnection.h"

#include "platform/errors.h"

#include <X11/extensions/XRes.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tw::x11 {

struct XConnection::State {
    std::atomic<bool> broken{false};
    std::atomic<unsigned long> errors{0};
};

namespace {

// Xlib's error handlers are global; these remember which displays are ours and what was
// installed before us (Qt's connection, for example), which keeps handling all others.
std::mutex registryMutex;
std::map<Display*, std::shared_ptr<XConnection::State>>& registry()
{
    static std::map<Display*, std::shared_ptr<XConnection::State>> displays;
    return displays;
}
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIOErrorHandler = nullptr;

std::shared_ptr<XConnection::State> stateOf(Display* dpy)
{
    const std::lock_guard lock(registryMutex);
    const auto it = registry().find(dpy);
    return it == registry().end() ? nullptr : it->second;
}

} // namespace

int handleXError(Display* dpy, XErrorEvent* event)
{
    if (const auto state = stateOf(dpy)) {
        ++state->errors;
        return 0;
    }
    XErrorHandler previous;
    {
        const std::lock_guard lock(registryMutex);
        previous = previousErrorHandler;
    }
    return previous ? previous(dpy, event) : 0;
}

int handleXIOError(Display* dpy)
{
    if (const auto state = stateOf(dpy)) {
        state->broken = true;
        return 0;
    }
    XIOErrorHandler previous;
    {
        const std::lock_guard lock(registryMutex);
        previous = previousIOErrorHandler;
    }
    return previous ? previous(dpy) : 0;
}

// Called by Xlib after the I/O error handler instead of exit(): the connection stays broken.
void handleXIOErrorExit(Display* dpy, void*)
{
    if (const auto state = stateOf(dpy))
        state->broken = true;
}

std::string lostDisplayMessage(const std::string& displayName)
{
    return "The connection to the X display '" + displayName
        + "' was lost. Keystroke macros and window control need a running X11 session.";
}

std::unique_ptr<XConnection> XConnection::open()
{
    const char* env = std::getenv("DISPLAY");
    if (env == nullptr || *env == '\0') {
        throw LaunchError(LaunchFailure::Other,
                          "No X display is available: DISPLAY is not set. Keystroke macros and "
                          "window control need an X11 session (or X11 programs under XWayland).");
    }
    const std::string name = env;
    {
        const std::lock_guard lock(registryMutex);
        const XErrorHandler before = XSetErrorHandler(handleXError);
        if (before != handleXError)
            previousErrorHandler = before;
        const XIOErrorHandler beforeIO = XSetIOErrorHandler(handleXIOError);
        if (beforeIO != handleXIOError)
            previousIOErrorHandler = beforeIO;
    }
    Display* dpy = XOpenDisplay(name.c_str());
    if (dpy == nullptr) {
        throw LaunchError(LaunchFailure::Other,
                          "The X display '" + name
                              + "' cannot be opened. Keystroke macros and window control need "
                                "a running X11 session.");
    }
    return std::unique_ptr<XConnection>(new XConnection(dpy, name));
}

XConnection::XConnection(Display* dpy, std::string name)
    : dpy_(dpy), name_(std::move(name)), state_(std::make_shared<State>())
{
    {
        const std::lock_guard lock(registryMutex);
        registry()[dpy_] = state_;
    }
    XSetIOErrorExitHandler(dpy_, handleXIOErrorExit, nullptr);
}

XConnection::~XConnection()
{
    XCloseDisplay(dpy_);
    const std::lock_guard lock(registryMutex);
    // Another connection may have been given the same address meanwhile.
    const auto it = registry().find(dpy_);
    if (it != registry().end() && it->second == state_)
        registry().erase(it);
}

bool XConnection::broken() const
{
    return state_->broken;
}

void XConnection::checkAlive() const
{
    if (broken())
        throw LaunchError(LaunchFailure::Other, lostDisplayMessage(name_));
}

unsigned long XConnection::errorCount() const
{
    return state_->errors;
}

void XConnection::sync() const
{
    if (!broken())
        XSync(dpy_, False);
}

Atom XConnection::atom(const char* name) const
{
    return XInternAtom(dpy_, name, False);
}

namespace {

// "host:display.screen": a local socket when the host is empty, "unix" or a socket path.
bool isLocalDisplay(const std::string& name)
{
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = name.substr(0, colon);
    return host.empty() || host == "unix" || host.front() == '/';
}

} // namespace

bool XConnection::knowsClientPids() const
{
    if (!knowsClientPids_) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        knowsClientPids_ = isLocalDisplay(name_) && !broken()
            && XResQueryExtension(dpy_, &eventBase, &errorBase) != 0
            && XResQueryVersion(dpy_, &major, &minor) != 0
            && (major > 1 || (major == 1 && minor >= 2));
    }
    return *knowsClientPids_;
}

} // namespace tw::x11
