// Qt before Xlib, whose macros (Bool, Status, None) clash with Qt's names.
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include "platform/x11/keytyper.h"

#include "platform/errors.h"
#include "platform/keysyms.h"
#include "platform/x11/windows.h"
#include "platform/x11/xconnection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>


#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <poll.h>

namespace tw::x11 {

namespace {

constexpr int keysPerHold = 16;

constexpr unsigned LockBit = 1u << LockMapIndex;

// The character a keysym types, or 0 for dead keys, keypad and function keys and controls.
char32_t characterOf(KeySym keysym)
{
    if (keysym >= 0xfe00 && keysym <= 0xffff)
        return 0; // dead keys, ISO and keypad and function keys, modifiers
    const char32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return 0;
    return c;
}

std::string describe(const KeyStroke& stroke)
{
    if (stroke.character == 0)
        return "{" + keyCodeName(stroke.key).toStdString() + "}";
    return "'" + QString::fromUcs4(&stroke.character, 1).toStdString() + "'";
}

// Read access to one fetched XKB keymap, by keycode, group and shift level. A keymap may
// come without a modifier map or without key actions (compiled without them, or from some
// remote and virtual servers): those keys then set no modifier and do nothing but type.
class Keymap {
public:
    explicit Keymap(XkbDescPtr xkb) : xkb_(xkb) {}

    // The parts every lookup needs; without them the keymap is of no use.
    static bool usable(XkbDescPtr xkb)
    {
        return xkb != nullptr && xkb->map != nullptr && xkb->map->key_sym_map != nullptr
            && xkb->map->syms != nullptr && xkb->map->types != nullptr && xkb->server != nullptr
            && xkb->min_key_code <= xkb->max_key_code;
    }

    int minKey() const { return xkb_->min_key_code; }
    int maxKey() const { return xkb_->max_key_code; }
    unsigned modmap(int key) const { return xkb_->map->modmap ? xkb_->map->modmap[key] : 0u; }
    int groups(int key) const { return xkb_->map->key_sym_map[key].group_info & 0x0f; }
    bool hasActions(int key) const
    {
        return xkb_->server->key_acts != nullptr && xkb_->server->key_acts[key] != 0;
    }

    // The group a key uses when `group` is the keyboard's effective group, -1 for none.
    int groupFor(int key, int group) const
    {
        const int n = groups(key);
        if (n == 0)
            return -1;
        if (group < n)
            return group;
        const unsigned info = xkb_->map->key_sym_map[key].group_info;
        switch (info & 0xc0) {
        case XkbRedirectIntoRange: {
            const int target = static_cast<int>((info >> 4) & 3u);
            return target < n ? target : 0;
        }
        case XkbClampIntoRange:
            return n - 1;
        default:
            return group % n;
        }
    }

    // The key's type in `group`, nullptr when the keymap names a type it does not have.
    const XkbKeyTypeRec* type(int key, int group) const
    {
        const unsigned index = xkb_->map->key_sym_map[key].kt_index[group & 3];
        return index < xkb_->map->num_types ? &xkb_->map->types[index] : nullptr;
    }

    int width(int key) const { return xkb_->map->key_sym_map[key].width; }

    KeySym symbol(int key, int group, int level) const
    {
        const XkbSymMapRec& m = xkb_->map->key_sym_map[key];
        return xkb_->map->syms[m.offset + group * m.width + level];
    }

    const XkbAction* action(int key, int group, int level) const
    {
        if (!hasActions(key) || xkb_->server->acts == nullptr)
            return nullptr;
        const unsigned short first = xkb_->server->key_acts[key];
        return &xkb_->server->acts[first + group * width(key) + level];
    }

    // Real modifiers of real plus virtual modifiers.
    unsigned realMask(unsigned realMods, unsigned vmods) const
    {
        unsigned mask = realMods;
        for (int i = 0; i < XkbNumVirtualMods; ++i) {
            if ((vmods >> i) & 1u)
                mask |= xkb_->server->vmods[i];
        }
        return mask & 0xffu;
    }

    unsigned typeMask(const XkbKeyTypeRec& t) const { return realMask(t.mods.real_mods, t.mods.vmods); }

    // The shift level that `mods` selects on a key of type `t`.
    int levelOf(const XkbKeyTypeRec& t, unsigned mods) const
    {
        const unsigned wanted = mods & typeMask(t);
        for (int i = 0; i < t.map_count && t.map != nullptr; ++i) {
            const XkbKTMapEntryRec& e = t.map[i];
            if (e.active && realMask(e.mods.real_mods, e.mods.vmods) == wanted)
                return e.level;
        }
        return 0;
    }

    // The real modifiers that a key's action sets while it is held, 0 for other actions.
    unsigned modifiersSetBy(int key, int group) const
    {
        const XkbAction* a = action(key, group, 0);
        if (a == nullptr || (a->type != XkbSA_SetMods && a->type != XkbSA_LatchMods))
            return 0;
        if (a->mods.flags & XkbSA_UseModMapMods)
            return modmap(key);
        const unsigned vmods = (static_cast<unsigned>(a->mods.vmods1) << 8) | a->mods.vmods2;
        return realMask(a->mods.real_mods, vmods);
    }

private:
    XkbDescPtr xkb_;
};

} // namespace


namespace {

LaunchError typingError(const std::string& cause)
{
    return LaunchError(LaunchFailure::Other, cause);
}

const char* keyName(Display* dpy, KeyCode code)
{
    const char* name = XKeysymToString(XkbKeycodeToKeysym(dpy, code, 0, 0));
    return name != nullptr ? name : "a key";
}

// Holds the server for a check of the focus and the keys that follow it, so that no other
// client can move the focus in between. Released on every way out.
class ServerHold {
public:
    explicit ServerHold(const XConnection& conn) : conn_(conn) { XGrabServer(conn_.display()); }
    ~ServerHold()
    {
        if (!conn_.broken()) {
            XUngrabServer(conn_.display());
            XFlush(conn_.display());
        }
    }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

private:
    const XConnection& conn_;
};

} // namespace

KeyTyper::KeyTyper(const XConnection& conn, std::chrono::milliseconds waitLimit)
    : conn_(conn), waitLimit_(waitLimit)
{
    Display* dpy = conn_.display();
    int event = 0, error = 0, major = 1, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        throw LaunchError(LaunchFailure::Other, "The X display '" + conn_.name()
                                                    + "' has no XTest extension, so no keys can be sent.");
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(dpy, &opcode, &xkbEventBase_, &error, &major, &minor)) {
        throw LaunchError(LaunchFailure::Other, "The X display '" + conn_.name()
                                                    + "' has no XKB extension, so no keys can be sent.");
    }
    screenSaverExtension_ = XScreenSaverQueryExtension(dpy, &event, &error) != 0;
    XkbSelectEvents(dpy, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                    XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify,
                          XkbGroupStateMask | XkbModifierLockMask,
                          XkbGroupStateMask | XkbModifierLockMask);
}

KeyTyper::~KeyTyper()
{
    restoreTimer_.reset();
    releaseAll();
    if (!bindings_.empty() && !conn_.broken())
        std::this_thread::sleep_until(restoreDue_);
    restoreBindings();
}

void KeyTyper::readEvents()
{
    Display* dpy = conn_.display();
    const Atom protocols = conn_.atom("WM_PROTOCOLS");
    const Atom ping = conn_.atom("_NET_WM_PING");
    while (!conn_.broken() && XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            stale_ = true;
        } else if (event.type == xkbEventBase_) {
            const int kind = reinterpret_cast<const XkbAnyEvent*>(&event)->xkb_type;
            if (kind == XkbMapNotify || kind == XkbNewKeyboardNotify || kind == XkbStateNotify)
                stale_ = true;
        } else if (event.type == ClientMessage && event.xclient.message_type == protocols
                   && static_cast<Atom>(event.xclient.data.l[0]) == ping
                   && static_cast<Window>(event.xclient.data.l[2]) == client_) {
            pingAnswered_ = std::max(pingAnswered_, event.xclient.data.l[1]);
        } else if (event.type == FocusOut && event.xfocus.window == client_
                   && event.xfocus.mode == NotifyGrab) {
            grabNoticed_ = true;
        } else if (event.type == FocusIn && event.xfocus.window == client_
                   && event.xfocus.mode == NotifyUngrab) {
            grabNoticed_ = false;
        }
    }
}

// Waits for the next event from the server, at most until `until`, and reads what came.
void KeyTyper::waitForEvents(Clock::time_point until)
{
    Display* dpy = conn_.display();
    XFlush(dpy);
    if (XPending(dpy) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 20)));
    }
    readEvents();
    conn_.checkAlive();
}

void KeyTyper::loadKeymap()
{
    Display* dpy = conn_.display();
    const std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> xkb(
        XkbGetMap(dpy,
                  XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask
                      | XkbVirtualModsMask,
                  XkbUseCoreKbd),
        [](XkbDescPtr d) {
            if (d != nullptr)
                XkbFreeKeyboard(d, 0, True);
        });
    conn_.checkAlive();
    if (!Keymap::usable(xkb.get()))
        throw typingError("The keyboard map of the X display '" + conn_.name()
                          + "' cannot be read, so no keys can be typed.");
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    const int group = state.group;
    const unsigned locked = state.locked_mods;
    const Keymap map(xkb.get());
    const auto ours = [this](int key) {
        return std::find_if(bindings_.begin(), bindings_.end(),
                            [key](const Binding& b) { return b.code == key; });
    };

    // Our bindings that someone else has changed meanwhile are theirs now.
    std::erase_if(bindings_, [&](const Binding& b) {
        return b.code < map.minKey() || b.code > map.maxKey() || map.groups(b.code) == 0
            || map.symbol(b.code, 0, 0) != b.keysym;
    });

    // A key that sets each real modifier while held; the fewer other modifiers, the better.
    std::vector<unsigned> setBy(static_cast<std::size_t>(map.maxKey()) + 1, 0);
    modifierKey_.fill(0);
    std::array<int, 8> extra{};
    extra.fill(99);
    for (int key = map.minKey(); key <= map.maxKey(); ++key) {
        const int g = map.groupFor(key, group);
        if (g < 0 || ours(key) != bindings_.end())
            continue;
        const unsigned mods = map.modifiersSetBy(key, g);
        setBy[static_cast<std::size_t>(key)] = mods;
        for (int bit = 0; bit < 8; ++bit) {
            const int others = std::popcount(mods) - 1;
            if (((mods >> bit) & 1u) && others < extra[static_cast<std::size_t>(bit)]) {
                modifierKey_[static_cast<std::size_t>(bit)] = static_cast<KeyCode>(key);
                extra[static_cast<std::size_t>(bit)] = others;
            }
        }
    }
    unsigned pressable = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (modifierKey_[static_cast<std::size_t>(bit)] != 0)
            pressable |= 1u << bit;
    }
    pressable &= ~LockBit; // Caps Lock toggles; it is never held for a level

    // The modifiers to hold for each level of each key type, given the locked modifiers.
    std::map<const XkbKeyTypeRec*, std::vector<int>> levelMods;
    const auto modsForLevel = [&](const XkbKeyTypeRec& t, int level) {
        auto it = levelMods.find(&t);
        if (it == levelMods.end()) {
            std::vector<int> best(t.num_levels, -1);
            const unsigned candidates = map.typeMask(t) & pressable;
            for (int count = 0; count <= std::popcount(candidates); ++count) {
                for (unsigned s = candidates;; s = (s - 1) & candidates) {
                    if (std::popcount(s) == count) {
                        const int l = map.levelOf(t, s | locked);
                        if (l < t.num_levels && best[static_cast<std::size_t>(l)] < 0)
                            best[static_cast<std::size_t>(l)] = static_cast<int>(s);
                    }
                    if (s == 0)
                        break;
                }
            }
            it = levelMods.emplace(&t, std::move(best)).first;
        }
        return it->second[static_cast<std::size_t>(level)];
    };

    bySym_.clear();
    byChar_.clear();
    spare_.clear();
    shiftKey_ = controlKey_ = altKey_ = 0;
    const auto better = [](const auto& table, auto key, unsigned mods) {
        const auto it = table.find(key);
        return it == table.end() || std::popcount(mods) < std::popcount(it->second.modifiers);
    };
    // A modifier key of the key syntax: the one named so, if it really sets its modifier.
    const auto modifierNamed = [&](KeyCode& slot, int key, unsigned bit) {
        if (slot == 0 && (setBy[static_cast<std::size_t>(key)] & bit))
            slot = static_cast<KeyCode>(key);
    };
    for (int key = map.minKey(); key <= map.maxKey(); ++key) {
        if (ours(key) != bindings_.end())
            continue;
        const int g = map.groupFor(key, group);
        if (g < 0) {
            if (map.modmap(key) == 0 && !map.hasActions(key))
                spare_.push_back(static_cast<KeyCode>(key));
            continue;
        }
        const XkbKeyTypeRec* t = map.type(key, g);
        if (t == nullptr)
            continue;
        const int levels = std::min<int>(t->num_levels, map.width(key));
        for (int level = 0; level < levels; ++level) {
            const KeySym sym = map.symbol(key, g, level);
            if (sym == NoSymbol)
                continue;
            if (level == 0) {
                if (sym == XK_Shift_L || sym == XK_Shift_R)
                    modifierNamed(shiftKey_, key, ShiftMask);
                if (sym == XK_Control_L || sym == XK_Control_R)
                    modifierNamed(controlKey_, key, ControlMask);
                if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L)
                    modifierNamed(altKey_, key, Mod1Mask);
            }
            const int mods = modsForLevel(*t, level);
            if (mods < 0)
                continue;
            const Press press{static_cast<KeyCode>(key), static_cast<unsigned>(mods)};
            if (better(bySym_, sym, press.modifiers))
                bySym_[sym] = press;
            const XkbAction* a = map.action(key, g, level);
            const bool acts = a != nullptr && a->type != XkbSA_NoAction;
            const char32_t c = characterOf(sym);
            if (c != 0 && !acts && map.modmap(key) == 0 && better(byChar_, c, press.modifiers))
                byChar_[c] = press;
        }
    }
    if (shiftKey_ == 0)
        shiftKey_ = modifierKey_[ShiftMapIndex];
    if (controlKey_ == 0)
        controlKey_ = modifierKey_[ControlMapIndex];
    if (altKey_ == 0)
        altKey_ = modifierKey_[Mod1MapIndex];
    stale_ = false;
}

bool KeyTyper::find(const KeyStroke& stroke, Press& press) const
{
    if (stroke.character != 0) {
        const auto it = byChar_.find(stroke.character);
        if (it != byChar_.end()) {
            press = it->second;
            return true;
        }
    } else {
        const auto it = bySym_.find(keysymOf(stroke.key));
        if (it != bySym_.end()) {
            press = it->second;
            return true;
        }
    }
    const KeySym sym = keysymToBind(stroke);
    for (const Binding& b : bindings_) {
        if (b.keysym == sym) {
            press = Press{b.code, 0};
            return true;
        }
    }
    return false;
}

KeySym KeyTyper::keysymToBind(const KeyStroke& stroke) const
{
    if (stroke.character == 0)
        return keysymOf(stroke.key);
    return xkb_utf32_to_keysym(static_cast<uint32_t>(stroke.character));
}

// Everything that can fail for the strokes themselves is checked before the first key.
void KeyTyper::validate(const std::vector<KeyStroke>& strokes)
{
    unsigned explicitMods = 0;
    for (const KeyStroke& s : strokes) {
        explicitMods |= s.modifiers;
        Press press;
        if (find(s, press))
            continue;
        if (keysymToBind(s) == NoSymbol)
            throw typingError(describe(s) + " cannot be typed.");
        if (spare_.empty() && bindings_.empty()) {
            throw typingError(describe(s)
                              + " is not on the keyboard layout and no spare keycode is free to "
                                "type it.");
        }
    }
    if (((explicitMods & ModShift) && shiftKey_ == 0)
        || ((explicitMods & ModControl) && controlKey_ == 0)
        || ((explicitMods & ModAlt) && altKey_ == 0)) {
        throw typingError("The keyboard map has no SHIFT, CTRL or ALT key for a modifier of the "
                          "key string.");
    }
}

// The key for strokes[next], binding its symbol when the layout lacks it.
KeyTyper::Press KeyTyper::resolve(const std::vector<KeyStroke>& strokes, std::size_t next)
{
    Press press;
    if (find(strokes[next], press))
        return press;
    if (!spare_.empty())
        bindAhead(strokes, next);
    else
        rebind(strokes, next);
    if (!find(strokes[next], press))
        throw typingError(describe(strokes[next]) + " could not be bound to a keycode.");
    return press;
}

// Binds the symbols that strokes[from..] need and the keymap lacks to free spare keycodes,
// as many as there are of them.
void KeyTyper::bindAhead(const std::vector<KeyStroke>& strokes, std::size_t from)
{
    std::vector<std::pair<KeyCode, KeySym>> changes;
    for (std::size_t i = from; i < strokes.size() && changes.size() < spare_.size(); ++i) {
        Press press;
        if (find(strokes[i], press))
            continue;
        const KeySym sym = keysymToBind(strokes[i]);
        if (std::none_of(changes.begin(), changes.end(),
                         [sym](const auto& c) { return c.second == sym; })) {
            changes.emplace_back(spare_[changes.size()], sym);
        }
    }
    if (changes.empty())
        return;
    spare_.erase(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(changes.size()));
    // These keycodes had no symbol: a program that reads the new one late reads nothing
    // sent before it, so the first keys on them need not wait.
    for (const auto& [code, sym] : changes)
        bindings_.push_back(Binding{code, sym, Clock::time_point{}});
    changeMapping(changes);
}

// Every spare keycode is bound: once the target has read every key sent so far, gives the
// bindings that the next strokes do not need the symbols that they do, then waits until the
// target has the new mapping.
void KeyTyper::rebind(const std::vector<KeyStroke>& strokes, std::size_t from)
{
    std::vector<KeySym> wanted;
    for (std::size_t i = from; i < strokes.size() && wanted.size() < bindings_.size(); ++i) {
        const KeySym sym = keysymToBind(strokes[i]);
        const bool onLayout = strokes[i].character != 0 ? byChar_.count(strokes[i].character) != 0
                                                        : bySym_.count(sym) != 0;
        if (!onLayout && std::find(wanted.begin(), wanted.end(), sym) == wanted.end())
            wanted.push_back(sym);
    }
    catchUp();
    std::vector<std::pair<KeyCode, KeySym>> changes;
    std::vector<KeySym> missing;
    for (const KeySym sym : wanted) {
        if (std::none_of(bindings_.begin(), bindings_.end(),
                         [sym](const Binding& b) { return b.keysym == sym; }))
            missing.push_back(sym);
    }
    for (Binding& b : bindings_) {
        if (missing.empty())
            break;
        if (std::find(wanted.begin(), wanted.end(), b.keysym) != wanted.end())
            continue;
        b.keysym = missing.back();
        missing.pop_back();
    }
    // All our keycodes at once, unchanged ones too: runs of adjacent keycodes take one request
    // each, and every request makes every client (the window manager too) read the keymap.
    for (const Binding& b : bindings_)
        changes.emplace_back(b.code, b.keysym);
    changeMapping(changes);
    if (!pingTarget())
        std::this_thread::sleep_for(bindingGrace);
}

namespace {

// Changes the core mapping of `changes` (keycode, symbols of its levels) in one request per
// run of adjacent keycodes: every request makes every client read the keymap again.
void changeCoreMapping(Display* dpy, std::vector<std::pair<KeyCode, KeySym>> changes, int levels)
{
    std::sort(changes.begin(), changes.end());
    std::size_t i = 0;
    while (i < changes.size()) {
        std::size_t run = 1;
        while (i + run < changes.size() && changes[i + run].first == changes[i].first + run)
            ++run;
        std::vector<KeySym> syms;
        for (std::size_t k = 0; k < run; ++k)
            syms.insert(syms.end(), static_cast<std::size_t>(levels), changes[i + k].second);
        XChangeKeyboardMapping(dpy, changes[i].first, levels, syms.data(), static_cast<int>(run));
        i += run;
    }
}

} // namespace

void KeyTyper::changeMapping(const std::vector<std::pair<KeyCode, KeySym>>& changes)
{
    Display* dpy = conn_.display();
    changeCoreMapping(dpy, changes, 2); // both levels the same, so that no case is derived
    XSync(dpy, False);
    readEvents();
    stale_ = false; // our own change; the layout itself is as it was
}

void KeyTyper::restoreBindings()
{
    restoreDue_ = {};
    if (bindings_.empty())
        return;
    if (conn_.broken()) {
        bindings_.clear();
        return;
    }
    Display* dpy = conn_.display();
    std::vector<std::pair<KeyCode, KeySym>> none;
    for (const Binding& b : bindings_)
        none.emplace_back(b.code, NoSymbol);
    changeCoreMapping(dpy, none, 1);
    XSync(dpy, False);
    bindings_.clear();
    stale_ = true;
}

// The target cannot tell when it has read its keys: the keymap is put back a grace time
// after the last one, from the event loop, so that sendKeys need not wait for it.
void KeyTyper::deferRestore()
{
    restoreDue_ = lastKey_ + bindingGrace;
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_until(restoreDue_);
        restoreBindings();
        return;
    }
    if (!restoreTimer_) {
        restoreTimer_ = std::make_unique<QTimer>();
        restoreTimer_->setSingleShot(true);
        QObject::connect(restoreTimer_.get(), &QTimer::timeout, [this] {
            std::this_thread::sleep_until(restoreDue_);
            restoreBindings();
        });
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(restoreDue_ - Clock::now());
    restoreTimer_->start(static_cast<int>(std::max<long long>(left.count(), 0)) + 1);
}

void KeyTyper::cancelDeferredRestore()
{
    if (restoreTimer_)
        restoreTimer_->stop();
}

// Waits until the user holds no key and no other program holds the keyboard grab.
void KeyTyper::waitUntilKeyboardFree()
{
    Display* dpy = conn_.display();
    const auto start = Clock::now();
    for (;;) {
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        KeyCode held = 0;
        for (int code = 8; code < 256 && held == 0; ++code) {
            if (keys[code / 8] & (1 << (code % 8)))
                held = static_cast<KeyCode>(code);
        }
        XkbStateRec state{};
        XkbGetState(dpy, XkbUseCoreKbd, &state);
        conn_.checkAlive();
        const unsigned heldMods = (state.base_mods | state.latched_mods) & 0xffu;
        if (held == 0 && heldMods == 0) {
            if (!otherProgramHoldsKeyboard())
                return;
            if (Clock::now() - start >= waitLimit_) {
                throw typingError("Another program holds the keyboard (a screen locker or an "
                                  "open menu), so no key was typed.");
            }
        } else if (Clock::now() - start >= heldKeyWait) {
            const std::string what = held != 0 ? std::string("The key ") + keyName(dpy, held)
                                               : std::string("A modifier key");
            throw typingError(what + " is held down on the keyboard, so no key was typed: the "
                                     "typed keys would have combined with it.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        readEvents();
    }
}

// True when a client other than the target's holds the keyboard grab. A grab of the target's
// own program (its menu, opened by the keys typed) takes the keys as the program wants them.
bool KeyTyper::otherProgramHoldsKeyboard()
{
    Display* dpy = conn_.display();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // A grab on the focus window itself moves no focus, so the target sees no focus change.
    const Window on = focus != None && focus != PointerRoot ? focus : conn_.root();
    const int result = XGrabKeyboard(dpy, on, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(dpy, CurrentTime);
        XSync(dpy, False);
        return false;
    }
    if (result != AlreadyGrabbed && result != GrabFrozen)
        return false; // not viewable, or an invalid time: no grab of another program
    const Window client = client_ != None ? client_ : clientWindowOf(conn_, focus);
    return !sameClient(conn_, topmostOverrideRedirect(conn_), client);
}

void KeyTyper::chooseTarget(const Target& target)
{
    Display* dpy = conn_.display();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    focusSeenOk_.clear();
    grabNoticed_ = false;
    typedBefore_ = target.typedBefore;
    if (target.exactFocus) {
        exactFocus_ = true;
        focusAtStart_ = target.window;
    } else {
        exactFocus_ = target.window == None && (focus == None || focus == PointerRoot);
        focusAtStart_ = focus;
    }
    target_ = target.window != None || target.exactFocus ? target.window : focus;
    client_ = exactFocus_ ? None : clientWindowOf(conn_, target_);
    pingable_ = client_ != None && supportsProtocol(conn_, client_, "_NET_WM_PING")
        && std::find(silent_.begin(), silent_.end(), client_) == silent_.end();
    if (client_ != None)
        XSelectInput(dpy, client_, FocusChangeMask);
    // Answers to pings go to the root window.
    XSelectInput(dpy, conn_.root(), pingable_ ? SubstructureNotifyMask : NoEventMask);
    XSync(dpy, False);
    conn_.checkAlive();
}

void KeyTyper::checkTargetFocused()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(conn_.display(), &focus, &revert);
    conn_.checkAlive();
    const bool focused = exactFocus_ ? focus == focusAtStart_ : focusWithin(conn_, focus, target_);
    if (!focused && typedBefore_)
        throw typingError("The window lost the keyboard focus to another window after the "
                          "macro's earlier keys, so no further key was typed.");
    if (!focused)
        throw typingError("The window to type into does not hold the keyboard focus, so no key "
                          "was typed.");
    if (!exactFocus_)
        focusSeenOk_.push_back(focus);
}

// Before each key, with the server held: the target still has the focus and no other program
// took the keyboard.
void KeyTyper::guard()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(conn_.display(), &focus, &revert); // a round trip: the events before it are in
    readEvents();
    conn_.checkAlive();
    bool kept = false;
    if (exactFocus_) {
        kept = focus == focusAtStart_;
    } else if (std::find(focusSeenOk_.begin(), focusSeenOk_.end(), focus) != focusSeenOk_.end()) {
        kept = true;
    } else if (focusWithin(conn_, focus, target_)) {
        focusSeenOk_.push_back(focus);
        kept = true;
    }
    if (!kept) {
        throw typingError("The window lost the keyboard focus to another window while keys were "
                          "typed into it, so typing stopped.");
    }
    if (grabNoticed_) {
        if (otherProgramHoldsKeyboard()) {
            throw typingError("Another program took the keyboard (a screen locker or an open "
                              "menu) while keys were typed, so typing stopped.");
        }
        grabNoticed_ = false; // the target's own grab, or one that has ended
    }
}

// Returns once the target has read every key sent so far: known from its answer to a ping
// where it answers them, after a grace time since the last key where it does not.
void KeyTyper::catchUp()
{
    if (!pingTarget())
        std::this_thread::sleep_until(lastKey_ + bindingGrace);
}

// Sends the target a _NET_WM_PING and waits for its answer, which it gives only after reading
// every event before it. False when the target does not take pings.
bool KeyTyper::pingTarget()
{
    if (!pingable_)
        return false;
    Display* dpy = conn_.display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client_;
    event.xclient.message_type = conn_.atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(conn_.atom("_NET_WM_PING"));
    event.xclient.data.l[1] = ++pingSent_;
    event.xclient.data.l[2] = static_cast<long>(client_);
    XSendEvent(dpy, client_, False, NoEventMask, &event);
    // Some programs list the protocol and never answer (Qt 6 among them): a window that has
    // not answered yet gets a short wait and, silent, counts as one without pings.
    const bool answeredBefore =
        std::find(answering_.begin(), answering_.end(), client_) != answering_.end();
    const auto deadline = Clock::now() + (answeredBefore ? waitLimit_ : firstPingWait);
    while (pingAnswered_ < pingSent_) {
        if (Clock::now() >= deadline) {
            if (!answeredBefore) {
                pingable_ = false;
                silent_.push_back(client_);
                return false;
            }
            throw typingError("The program of the window does not answer, so it cannot be told "
                              "when it has read the keys typed into it.");
        }
        waitForEvents(deadline);
    }
    if (!answeredBefore)
        answering_.push_back(client_);
    return true;
}

// Caps Lock and Num Lock off while typing: the characters are then exactly the ones wanted.
void KeyTyper::suspendLocks()
{
    Display* dpy = conn_.display();
    lockMask_ = LockMask | XkbKeysymToModifiers(dpy, XK_Num_Lock);
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    locksBefore_ = state.locked_mods & lockMask_;
    if ((state.locked_mods & lockMask_) != 0) {
        XkbLockModifiers(dpy, XkbUseCoreKbd, lockMask_, 0);
        XSync(dpy, False);
        stale_ = true;
    }
}

void KeyTyper::restoreLocks()
{
    if (lockMask_ == 0 || conn_.broken())
        return;
    Display* dpy = conn_.display();
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    if ((state.locked_mods & lockMask_) != locksBefore_)
        XkbLockModifiers(dpy, XkbUseCoreKbd, lockMask_, locksBefore_);
    XSync(dpy, False);
    lockMask_ = 0;
    stale_ = true;
}

// Undoes what typing set up: keys released, locks and the screen saver as before, the events
// of the target no longer selected.
void KeyTyper::endSession()
{
    releaseAll();
    restoreLocks();
    if (conn_.broken())
        return;
    Display* dpy = conn_.display();
    if (screenSaverExtension_)
        XScreenSaverSuspend(dpy, False);
    if (client_ != None)
        XSelectInput(dpy, client_, NoEventMask);
    XSelectInput(dpy, conn_.root(), NoEventMask);
    XSync(dpy, False);
    readEvents();
    client_ = None;
    pingable_ = false;
}

void KeyTyper::press(KeyCode code)
{
    down_.push_back(code);
    XTestFakeKeyEvent(conn_.display(), code, True, CurrentTime);
}

void KeyTyper::release(KeyCode code)
{
    XTestFakeKeyEvent(conn_.display(), code, False, CurrentTime);
    const auto it = std::find(down_.rbegin(), down_.rend(), code);
    if (it != down_.rend())
        down_.erase(std::next(it).base());
}

void KeyTyper::releaseAll()
{
    if (conn_.broken()) {
        down_.clear();
        return;
    }
    while (!down_.empty())
        release(down_.back());
    XSync(conn_.display(), False);
}

KeyTyper::Target KeyTyper::type(const std::vector<KeyStroke>& strokes, const Target& target)
{
    conn_.checkAlive();
    Display* dpy = conn_.display();
    // A round trip first, so that every keymap change made before this call has been seen.
    XSync(dpy, False);
    readEvents();
    if (stale_)
        loadKeymap();
    validate(strokes);
    cancelDeferredRestore(); // the bindings in place are ours to use again

    struct Session {
        KeyTyper& typer;
        bool pinged = false;
        ~Session()
        {
            typer.endSession();
            if (pinged || typer.bindings_.empty())
                typer.restoreBindings();
            else
                typer.deferRestore();
        }
    } session{*this};

    if (screenSaverExtension_)
        XScreenSaverSuspend(dpy, True);
    chooseTarget(target);
    waitUntilKeyboardFree();
    checkTargetFocused();
    // A window not asked before is asked now, while it has nothing else to read: whether it
    // answers decides how the rest of the typing learns that it has caught up.
    if (pingable_ && std::find(answering_.begin(), answering_.end(), client_) == answering_.end())
        pingTarget();
    suspendLocks();
    readEvents();
    if (stale_) {
        loadKeymap();
        validate(strokes);
    }

    bindAhead(strokes, 0);
    const std::array<std::pair<unsigned, KeyCode*>, 3> explicitKeys{
        {{ModShift, &shiftKey_}, {ModControl, &controlKey_}, {ModAlt, &altKey_}}};
    std::array<KeyCode, 3> heldExplicit{};
    // The server is held from each focus check over the next few keys, so that no other
    // client can move the focus in between; one check per key would cost a round trip each.
    std::unique_ptr<ServerHold> hold;
    int heldFor = 0;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const KeyStroke& stroke = strokes[i];
        readEvents();
        if (stale_) {
            // The layout changed under us: release the held modifiers, then read it again.
            releaseAll();
            heldExplicit.fill(0);
            loadKeymap();
        }
        conn_.checkAlive();
        Press p;
        if (!find(stroke, p)) {
            hold.reset(); // a rebinding may wait for the target, which needs the server
            p = resolve(strokes, i);
        }
        if (!hold || heldFor == keysPerHold) {
            hold.reset();
            // A round trip with the server free, so that other clients (the window manager,
            // the target itself) get their turn between the holds.
            XSync(dpy, False);
            hold = std::make_unique<ServerHold>(conn_);
            guard();
            heldFor = 0;
            if (stale_) {
                // The keymap changed before the server was held: look this key up again, with
                // the server still held so that it cannot change once more.
                --i;
                continue;
            }
        }
        ++heldFor;
        for (std::size_t m = 0; m < explicitKeys.size(); ++m) {
            const bool want = (stroke.modifiers & explicitKeys[m].first) != 0;
            if (want && heldExplicit[m] == 0) {
                heldExplicit[m] = *explicitKeys[m].second;
                press(heldExplicit[m]);
            } else if (!want && heldExplicit[m] != 0) {
                release(heldExplicit[m]);
                heldExplicit[m] = 0;
            }
        }
        std::array<KeyCode, 8> levelKeys{};
        std::size_t levelCount = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
            const KeyCode key = modifierKey_[bit];
            if (((p.modifiers >> bit) & 1u) && std::find(down_.begin(), down_.end(), key) == down_.end()) {
                press(key);
                levelKeys[levelCount++] = key;
            }
        }
        press(p.code);
        release(p.code);
        while (levelCount > 0)
            release(levelKeys[--levelCount]);
        lastKey_ = Clock::now();
        for (Binding& b : bindings_) {
            if (b.code == p.code)
                b.lastUse = lastKey_;
        }
        if (stroke.character == 0
            && (stroke.key == NamedKey::CapsLock || stroke.key == NamedKey::NumLock)) {
            // The program has seen the lock key; the lock itself stays off, so that the
            // characters after it are still exact.
            XkbLockModifiers(dpy, XkbUseCoreKbd, lockMask_, 0);
            stale_ = true;
        }
    }
    hold.reset();
    releaseAll();
    conn_.checkAlive();
    // Wait mode: the target has read the keys, and the keymap can be put back at once.
    session.pinged = pingTarget();
    return Target{target_, exactFocus_, true};
}

} // namespace tw::x11
