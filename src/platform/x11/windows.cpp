#include "platform/x11/windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tw::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// A property of 32-bit items (CARDINAL, WINDOW, ATOM) as a list; empty when missing.
std::vector<unsigned long> longProperty(const XConnection& conn, Window window, Atom property,
                                        Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(conn.display(), window, property, 0, 65536, False, type, &actualType,
                           &format, &count, &remaining, &data)
            != Success
        || data == nullptr) {
        return values;
    }
    if (format == 32 && actualType == type) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    XFree(data);
    return values;
}

std::string stringProperty(const XConnection& conn, Window window, Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(conn.display(), window, property, 0, 1024, False, AnyPropertyType,
                           &actualType, &format, &count, &remaining, &data)
            == Success
        && data != nullptr) {
        if (format == 8)
            value.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return value;
}

pid_t parentOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return 0;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = '\0';
    // "pid (command) state ppid ...": the command may hold blanks and parentheses.
    const char* close = std::strrchr(buffer, ')');
    if (close == nullptr)
        return 0;
    char state = 0;
    int parent = 0;
    if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2)
        return 0;
    return static_cast<pid_t>(parent);
}

std::vector<Window> childrenOf(const XConnection& conn, Window window)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(conn.display(), window, &root, &parent, &children, &count) != 0
        && children != nullptr) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

Window parentWindow(const XConnection& conn, Window window)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(conn.display(), window, &root, &parent, &children, &count) == 0)
        return None;
    if (children != nullptr)
        XFree(children);
    return parent;
}

// Top-level client windows when no window manager keeps a client list: the client inside a
// frame of a reparenting manager, else the child of the root itself (a client window then,
// with or without _NET_WM_PID).
std::vector<Window> scanTopLevels(const XConnection& conn)
{
    const Atom netWmPid = conn.atom("_NET_WM_PID");
    const Atom wmState = conn.atom("WM_STATE");
    std::vector<Window> clients;
    for (const Window child : childrenOf(conn, conn.root())) {
        if (!longProperty(conn, child, netWmPid, XA_CARDINAL).empty()) {
            clients.push_back(child);
            continue;
        }
        bool framed = false;
        for (const Window inner : childrenOf(conn, child)) {
            if (!longProperty(conn, inner, wmState, wmState).empty()) {
                clients.push_back(inner);
                framed = true;
            }
        }
        if (!framed)
            clients.push_back(child);
    }
    return clients;
}

// The process of the client that created `window`, as the X server knows it; 0 when the
// server cannot tell (no X-Resource extension, a remote client).
pid_t clientPid(const XConnection& conn, Window window)
{
    if (!conn.knowsClientPids())
        return 0;
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    pid_t pid = 0;
    if (XResQueryClientIds(conn.display(), 1, &spec, &count, &ids) == Success && ids != nullptr) {
        for (long i = 0; i < count; ++i) {
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
                const pid_t p = XResGetClientPid(&ids[i]);
                if (p > 0)
                    pid = p;
            }
        }
        XResClientIdsDestroy(count, ids);
    }
    return pid;
}

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

void sendToRoot(const XConnection& conn, Window window, Atom type, long a, long b, long c,
                long d)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    XSendEvent(conn.display(), conn.root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Raises and focuses the window ourselves; the focus needs a viewable window.
void focusDirectly(const XConnection& conn, Window window, bool mapIfUnmapped)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(conn.display(), window, &attributes) == 0)
        return;
    if (attributes.map_state == IsUnmapped && mapIfUnmapped) {
        XMapRaised(conn.display(), window);
        conn.sync();
        XGetWindowAttributes(conn.display(), window, &attributes);
    }
    XRaiseWindow(conn.display(), window);
    if (attributes.map_state == IsViewable)
        XSetInputFocus(conn.display(), window, RevertToParent, CurrentTime);
    XFlush(conn.display());
}

} // namespace

WindowManager windowManager(const XConnection& conn)
{
    WindowManager wm;
    const Atom check = conn.atom("_NET_SUPPORTING_WM_CHECK");
    const std::vector<unsigned long> rootCheck = longProperty(conn, conn.root(), check, XA_WINDOW);
    if (rootCheck.empty())
        return wm;
    const std::vector<unsigned long> ownCheck = longProperty(conn, rootCheck[0], check, XA_WINDOW);
    if (ownCheck.empty() || ownCheck[0] != rootCheck[0])
        return wm; // left behind by a window manager that is gone
    wm.present = true;
    const std::vector<unsigned long> supported =
        longProperty(conn, conn.root(), conn.atom("_NET_SUPPORTED"), XA_ATOM);
    const auto offers = [&supported](Atom atom) {
        for (const unsigned long a : supported) {
            if (a == atom)
                return true;
        }
        return false;
    };
    wm.clientList = offers(conn.atom("_NET_CLIENT_LIST"));
    wm.activeWindow = offers(conn.atom("_NET_ACTIVE_WINDOW"));
    wm.maximise = offers(conn.atom("_NET_WM_STATE"))
        && offers(conn.atom("_NET_WM_STATE_MAXIMIZED_VERT"))
        && offers(conn.atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    return wm;
}

bool isSameOrDescendant(pid_t pid, pid_t ancestor)
{
    for (int depth = 0; depth < 64 && pid > 0; ++depth) {
        if (pid == ancestor)
            return true;
        if (pid == 1)
            return false;
        pid = parentOf(pid);
    }
    return false;
}

Window findProgramWindow(const XConnection& conn, pid_t task)
{
    if (conn.broken() || task <= 0)
        return None;
    const WindowManager wm = windowManager(conn);
    std::vector<Window> clients;
    if (wm.clientList) {
        const std::vector<unsigned long> list =
            longProperty(conn, conn.root(), conn.atom("_NET_CLIENT_LIST"), XA_WINDOW);
        clients.assign(list.begin(), list.end());
    } else {
        clients = scanTopLevels(conn);
    }

    const Atom netWmPid = conn.atom("_NET_WM_PID");
    const Atom clientMachine = conn.atom("WM_CLIENT_MACHINE");
    const std::string host = hostName();
    std::map<pid_t, bool> related;
    Window best = None;
    int bestRank = -1;
    for (const Window window : clients) {
        // The program's own word first; the server's knowledge of its clients otherwise.
        const std::vector<unsigned long> pids = longProperty(conn, window, netWmPid, XA_CARDINAL);
        const auto pid = pids.empty() ? clientPid(conn, window) : static_cast<pid_t>(pids[0]);
        if (pid <= 0)
            continue;
        const auto known = related.find(pid);
        const bool ours = known != related.end() ? known->second
                                                 : (related[pid] = isSameOrDescendant(pid, task));
        if (!ours)
            continue;
        if (!pids.empty()) {
            const std::string machine = stringProperty(conn, window, clientMachine);
            if (!machine.empty() && !host.empty() && machine != host)
                continue; // a program of the same number on another machine
        }
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(conn.display(), window, &attributes) == 0)
            continue;
        const bool viewable = attributes.map_state == IsViewable;
        if (!wm.clientList && (attributes.override_redirect || !viewable))
            continue;
        Window owner = None;
        const bool transient = XGetTransientForHint(conn.display(), window, &owner) != 0;
        const int rank = (transient ? 0 : 2) + (viewable ? 1 : 0);
        if (rank > bestRank) {
            best = window;
            bestRank = rank;
        }
    }
    return best;
}

bool hasFocus(const XConnection& conn, Window window)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(conn.display(), &focus, &revert);
    return focusWithin(conn, focus, window);
}

bool focusWithin(const XConnection& conn, Window focus, Window window)
{
    if (focus == None || focus == PointerRoot || conn.broken())
        return false;
    const Window root = conn.root();
    // The focus on the window or inside it.
    for (Window w = focus; w != None && w != root; w = parentWindow(conn, w)) {
        if (w == window)
            return true;
    }
    // The focus on the frame around it.
    for (Window w = parentWindow(conn, window); w != None && w != root; w = parentWindow(conn, w)) {
        if (w == focus)
            return true;
    }
    return false;
}

Window clientWindowOf(const XConnection& conn, Window window)
{
    if (window == None || window == PointerRoot || conn.broken())
        return None;
    const Window root = conn.root();
    const Atom wmState = conn.atom("WM_STATE");
    Window top = None;
    for (Window w = window; w != None && w != root; w = parentWindow(conn, w)) {
        if (!longProperty(conn, w, wmState, wmState).empty())
            return w;
        top = w;
    }
    if (top == None)
        return None;
    // The focus on a frame: the client is inside it.
    for (const Window inner : childrenOf(conn, top)) {
        if (!longProperty(conn, inner, wmState, wmState).empty())
            return inner;
    }
    return top; // no window manager: the top-level window is the client's
}

bool supportsProtocol(const XConnection& conn, Window window, const char* protocol)
{
    Atom* atoms = nullptr;
    int count = 0;
    if (window == None || XGetWMProtocols(conn.display(), window, &atoms, &count) == 0)
        return false;
    const Atom wanted = conn.atom(protocol);
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || atoms[i] == wanted;
    XFree(atoms);
    return found;
}

bool sameClient(const XConnection& conn, Window a, Window b)
{
    int eventBase = 0;
    int errorBase = 0;
    if (a == None || b == None || XResQueryExtension(conn.display(), &eventBase, &errorBase) == 0)
        return false;
    int count = 0;
    XResClient* clients = nullptr;
    if (XResQueryClients(conn.display(), &count, &clients) == 0 || clients == nullptr)
        return false;
    const auto owner = [&](Window w) {
        for (int i = 0; i < count; ++i) {
            if ((w & ~clients[i].resource_mask) == clients[i].resource_base)
                return i;
        }
        return -1;
    };
    const int ownerA = owner(a);
    const bool same = ownerA >= 0 && ownerA == owner(b);
    XFree(clients);
    return same;
}

Window topmostOverrideRedirect(const XConnection& conn)
{
    const std::vector<Window> children = childrenOf(conn, conn.root()); // bottom to top
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(conn.display(), *it, &attributes) != 0
            && attributes.map_state == IsViewable) {
            return attributes.override_redirect ? *it : None;
        }
    }
    return None;
}

bool keepsFocus(const XConnection& conn, Window window, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (conn.broken() || !hasFocus(conn, window))
            return false;
        if (Clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

bool activateWindow(const XConnection& conn, Window window, int focusWaitMs)
{
    const WindowManager wm = windowManager(conn);
    const bool throughManager = wm.present && wm.activeWindow;
    if (throughManager) {
        // Source 2 (a pager or task bar acting for the user): managers honour it without
        // their focus-stealing rules.
        sendToRoot(conn, window, conn.atom("_NET_ACTIVE_WINDOW"), 2, CurrentTime, 0, 0);
        XFlush(conn.display());
    } else {
        focusDirectly(conn, window, !wm.present);
    }
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(focusWaitMs);
    const auto fallback = start + std::chrono::milliseconds(focusWaitMs / 2);
    bool fellBack = !throughManager;
    for (;;) {
        if (conn.broken())
            return false;
        if (hasFocus(conn, window))
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        if (!fellBack && now >= fallback) {
            focusDirectly(conn, window, false);
            fellBack = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

bool applyWindowState(const XConnection& conn, Window window, int state, int focusWaitMs)
{
    Display* dpy = conn.display();
    if (state == 2) {
        XIconifyWindow(dpy, window, DefaultScreen(dpy));
        XFlush(dpy);
        return true;
    }
    if (state == 3) {
        const WindowManager wm = windowManager(conn);
        if (wm.maximise) {
            sendToRoot(conn, window, conn.atom("_NET_WM_STATE"), 1,
                       static_cast<long>(conn.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                       static_cast<long>(conn.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1);
        } else {
            const int screen = DefaultScreen(dpy);
            XMoveResizeWindow(dpy, window, 0, 0, static_cast<unsigned>(DisplayWidth(dpy, screen)),
                              static_cast<unsigned>(DisplayHeight(dpy, screen)));
        }
        XFlush(dpy);
    }
    return activateWindow(conn, window, focusWaitMs);
}

} // namespace tw::x11
