#pragma once
// Helpers of the X11 tests: paths of the test tools, waiting for what programs write, and a
// probe of the display's state (focus, window states, keys held, the keymap) on a connection
// of the test's own.

#include "platform/programs.h"
#include "platform/x11/windows.h"
#include "platform/x11/xconnection.h"
#include "waituntil.h"
#include "xserver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tw::test {

inline QString toolPath(const QString& name)
{
    return QStringLiteral(TICKWELL_TOOLS_DIR) + QLatin1Char('/') + name;
}

// Single-quotes `text` for a command line.
inline QString quotedArg(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Printable ASCII, Latin-1 letters, the euro sign, Greek and Cyrillic letters, and the
// characters that layouts have only as dead keys (^ ` ~ ´ on de, ^ ¨ on fr).
inline QString layoutCorpus()
{
    QString text;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        text += QChar(c);
    text += QString::fromUtf8("éèàßøäöüÄÖÜ€α ´¨ ^a `e ~n ΩЖ");
    return text;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's contents once it holds `size` bytes (or after `timeoutMs`), read once more after
// a short pause so that anything arriving late is part of the comparison as well.
inline QByteArray waitForBytes(const QString& path, qsizetype size, int timeoutMs = 5000)
{
    waitUntil([&] { return readFile(path).size() >= size; }, timeoutMs);
    QThread::msleep(50);
    return readFile(path);
}

// Key text in the key syntax that types `text` as it stands: reserved characters in braces,
// line ends as ENTER.
inline QString keySyntaxFor(const QString& text)
{
    QString keys;
    for (const QChar c : text) {
        if (c == u'\n')
            keys += QLatin1Char('~');
        else if (QStringLiteral("+^%~(){}[]").contains(c))
            keys += QLatin1Char('{') + c + QLatin1Char('}');
        else
            keys += c;
    }
    return keys;
}

// The display as the test sees it, on its own connection.
class XProbe {
public:
    XProbe() : conn_(x11::XConnection::open()) {}

    Display* display() const { return conn_->display(); }
    const x11::XConnection& connection() const { return *conn_; }

    Window windowOf(TaskId task) const
    {
        return x11::findProgramWindow(*conn_, static_cast<pid_t>(task));
    }

    Window focus() const
    {
        Window w = None;
        int revert = 0;
        XGetInputFocus(display(), &w, &revert);
        return w;
    }

    // WM_STATE: 1 normal, 3 iconic, 0 withdrawn; -1 when the window has none.
    long wmState(Window w) const
    {
        const Atom atom = conn_->atom("WM_STATE");
        const std::vector<long> v = longs(w, atom, atom);
        return v.empty() ? -1 : v[0];
    }

    QStringList netWmState(Window w) const { return atomNames(w, "_NET_WM_STATE"); }

    // The names in an atom-list property, such as _NET_WM_ALLOWED_ACTIONS.
    QStringList atomNames(Window w, const char* property) const
    {
        QStringList names;
        for (const long atom : longs(w, conn_->atom(property), XA_ATOM)) {
            char* name = XGetAtomName(display(), static_cast<Atom>(atom));
            if (name != nullptr) {
                names << QString::fromLatin1(name);
                XFree(name);
            }
        }
        return names;
    }

    // The window's _NET_WM_PID, 0 when it has none.
    long netWmPid(Window w) const
    {
        const std::vector<long> v = longs(w, conn_->atom("_NET_WM_PID"), XA_CARDINAL);
        return v.empty() ? 0 : v[0];
    }

    // A mapped child of the root named `title` (top-level windows when no window manager
    // runs), None when there is none.
    Window topLevelNamed(const QString& title) const
    {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = None;
        if (XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count)
                == 0)
            return None;
        for (unsigned int i = 0; i < count && found == None; ++i) {
            XWindowAttributes a{};
            char* name = nullptr;
            if (XGetWindowAttributes(display(), children[i], &a) != 0 && a.map_state == IsViewable
                && XFetchName(display(), children[i], &name) != 0 && name != nullptr) {
                if (QString::fromLocal8Bit(name) == title)
                    found = children[i];
            }
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    Window activeWindow() const
    {
        const std::vector<long> v =
            longs(DefaultRootWindow(display()), conn_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        return v.empty() ? None : static_cast<Window>(v[0]);
    }

    // True while any key of the keyboard is down.
    bool anyKeyDown() const
    {
        char keys[32] = {};
        XQueryKeymap(display(), keys);
        for (const char k : keys) {
            if (k != 0)
                return true;
        }
        return false;
    }

    // The whole core keymap, to see that a temporary change was undone.
    std::vector<KeySym> keymap() const { return coreKeymap().first; }

    // Keycodes without any symbol.
    std::vector<KeyCode> emptyKeycodes() const
    {
        const auto [map, perKey] = coreKeymap();
        int minKey = 0;
        int maxKey = 0;
        XDisplayKeycodes(display(), &minKey, &maxKey);
        std::vector<KeyCode> empty;
        for (int k = 0; k <= maxKey - minKey; ++k) {
            bool none = true;
            for (int l = 0; l < perKey; ++l)
                none = none && map[static_cast<std::size_t>(k * perKey + l)] == NoSymbol;
            if (none)
                empty.push_back(static_cast<KeyCode>(minKey + k));
        }
        return empty;
    }

private:
    // The symbols of every keycode, and how many each keycode has.
    std::pair<std::vector<KeySym>, int> coreKeymap() const
    {
        int minKey = 0;
        int maxKey = 0;
        XDisplayKeycodes(display(), &minKey, &maxKey);
        int perKey = 0;
        KeySym* syms = XGetKeyboardMapping(display(), static_cast<KeyCode>(minKey),
                                           maxKey - minKey + 1, &perKey);
        std::vector<KeySym> map(syms, syms + (maxKey - minKey + 1) * perKey);
        XFree(syms);
        return {map, perKey};
    }

    std::vector<long> longs(Window w, Atom property, Atom type) const
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display(), w, property, 0, 1024, False, type, &actual, &format,
                               &count, &after, &data)
                == Success
            && data != nullptr) {
            if (format == 32) {
                const auto* items = reinterpret_cast<const long*>(data);
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }

    std::unique_ptr<x11::XConnection> conn_;
};

// Starts the test's own X server (with openbox when `windowManager`) and a probe on it. Returns
// why it could not, empty when it could.
inline QString startXServer(std::unique_ptr<XServer>& x, std::unique_ptr<XProbe>& probe,
                            bool windowManager)
{
    try {
        XServer::Options options;
        options.windowManager = windowManager;
        x = std::make_unique<XServer>(options);
        probe = std::make_unique<XProbe>();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace tw::test
