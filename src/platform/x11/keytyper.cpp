#include "platform/x11/keytyper.h"

#include "platform/errors.h"
#include "platform/keysyms.h"
#include "platform/x11/xconnection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <QString>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace tw::x11 {

namespace {

using Clock = std::chrono::steady_clock;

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

// Read access to one fetched XKB keymap, by keycode, group and shift level.
class Keymap {
public:
    explicit Keymap(XkbDescPtr xkb) : xkb_(xkb) {}

    int minKey() const { return xkb_->min_key_code; }
    int maxKey() const { return xkb_->max_key_code; }
    unsigned modmap(int key) const { return xkb_->map->modmap[key]; }
    int groups(int key) const { return xkb_->map->key_sym_map[key].group_info & 0x0f; }
    bool hasActions(int key) const { return xkb_->server->key_acts[key] != 0; }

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

    const XkbKeyTypeRec& type(int key, int group) const
    {
        return xkb_->map->types[xkb_->map->key_sym_map[key].kt_index[group & 3]];
    }

    int width(int key) const { return xkb_->map->key_sym_map[key].width; }

    KeySym symbol(int key, int group, int level) const
    {
        const XkbSymMapRec& m = xkb_->map->key_sym_map[key];
        return xkb_->map->syms[m.offset + group * m.width + level];
    }

    const XkbAction* action(int key, int group, int level) const
    {
        const unsigned short first = xkb_->server->key_acts[key];
        if (first == 0)
            return nullptr;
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
        for (int i = 0; i < t.map_count; ++i) {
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

KeyTyper::KeyTyper(const XConnection& conn) : conn_(conn)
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
    XkbSelectEvents(dpy, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                    XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify,
                          XkbGroupStateMask | XkbModifierLockMask,
                          XkbGroupStateMask | XkbModifierLockMask);
}

KeyTyper::~KeyTyper()
{
    releaseAll();
    restoreBindings();
}

void KeyTyper::readEvents()
{
    Display* dpy = conn_.display();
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
        }
    }
}

void KeyTyper::loadKeymap()
{
    Display* dpy = conn_.display();
    const std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> xkb(
        XkbGetMap(dpy,
                  XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask
                      | XkbVirtualModsMask,
                  XkbUseCoreKbd),
        [](XkbDescPtr d) { XkbFreeKeyboard(d, 0, True); });
    conn_.checkAlive();
    if (!xkb || !xkb->map || !xkb->server)
        throw LaunchError(LaunchFailure::Other, "The keyboard map of the X display '" + conn_.name()
                                                    + "' cannot be read.");
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    const int group = state.group;
    const unsigned locked = state.locked_mods;
    const Keymap map(xkb.get());

    // A key that sets each real modifier while held; the fewer other modifiers, the better.
    modifierKey_.fill(0);
    std::array<int, 8> extra{};
    extra.fill(99);
    for (int key = map.minKey(); key <= map.maxKey(); ++key) {
        const int g = map.groupFor(key, group);
        if (g < 0)
            continue;
        const unsigned mods = map.modifiersSetBy(key, g);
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
    for (int key = map.minKey(); key <= map.maxKey(); ++key) {
        const int g = map.groupFor(key, group);
        if (g < 0) {
            if (map.modmap(key) == 0 && !map.hasActions(key))
                spare_.push_back(static_cast<KeyCode>(key));
            continue;
        }
        const XkbKeyTypeRec& t = map.type(key, g);
        const int levels = std::min<int>(t.num_levels, map.width(key));
        for (int level = 0; level < levels; ++level) {
            const KeySym sym = map.symbol(key, g, level);
            if (sym == NoSymbol)
                continue;
            if (level == 0) {
                if ((sym == XK_Shift_L || sym == XK_Shift_R) && shiftKey_ == 0)
                    shiftKey_ = static_cast<KeyCode>(key);
                if ((sym == XK_Control_L || sym == XK_Control_R) && controlKey_ == 0)
                    controlKey_ = static_cast<KeyCode>(key);
                if ((sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L) && altKey_ == 0)
                    altKey_ = static_cast<KeyCode>(key);
            }
            const int mods = modsForLevel(t, level);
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
    // Our own bindings are keys like any other now; they are not spare.
    std::erase_if(spare_, [this](KeyCode code) {
        return std::any_of(bindings_.begin(), bindings_.end(),
                           [code](const Binding& b) { return b.code == code; });
    });
    stale_ = false;
}

bool KeyTyper::find(const KeyStroke& stroke, Press& press) const
{
    if (stroke.character != 0) {
        const auto it = byChar_.find(stroke.character);
        if (it == byChar_.end())
            return false;
        press = it->second;
        return true;
    }
    const auto it = bySym_.find(keysymOf(stroke.key));
    if (it == bySym_.end())
        return false;
    press = it->second;
    return true;
}

KeySym KeyTyper::keysymToBind(const KeyStroke& stroke) const
{
    if (stroke.character == 0)
        return keysymOf(stroke.key);
    return xkb_utf32_to_keysym(static_cast<uint32_t>(stroke.character));
}

// Binds the symbols that strokes[from..] need and the keymap lacks, as many as there are
// spare keycodes, in runs of adjacent keycodes to keep the notifications few.
void KeyTyper::bindAhead(const std::vector<KeyStroke>& strokes, std::size_t from)
{
    std::vector<std::pair<KeySym, char32_t>> wanted;
    for (std::size_t i = from; i < strokes.size() && wanted.size() < spare_.size(); ++i) {
        Press press;
        if (find(strokes[i], press))
            continue;
        const KeySym sym = keysymToBind(strokes[i]);
        if (std::none_of(wanted.begin(), wanted.end(),
                         [sym](const auto& w) { return w.first == sym; })) {
            wanted.emplace_back(sym, strokes[i].character);
        }
    }
    if (wanted.empty())
        return;
    Display* dpy = conn_.display();
    const auto now = Clock::now();
    std::size_t i = 0;
    while (i < wanted.size()) {
        std::size_t run = 1;
        while (i + run < wanted.size() && spare_[i + run] == spare_[i] + run)
            ++run;
        std::vector<KeySym> syms;
        for (std::size_t k = 0; k < run; ++k) {
            syms.push_back(wanted[i + k].first);
            syms.push_back(wanted[i + k].first); // both levels, so no case is derived
        }
        XChangeKeyboardMapping(dpy, spare_[i], 2, syms.data(), static_cast<int>(run));
        for (std::size_t k = 0; k < run; ++k) {
            const KeyCode code = spare_[i + k];
            const auto& [sym, c] = wanted[i + k];
            bindings_.push_back(Binding{code, sym, now - bindingGrace});
            bySym_[sym] = Press{code, 0};
            if (c != 0)
                byChar_[c] = Press{code, 0};
        }
        i += run;
    }
    spare_.erase(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(wanted.size()));
}

// All spare keycodes are bound: rebinds the one used longest ago, once the program that
// received it has had the time to read it with its old symbol.
KeyTyper::Press KeyTyper::bindNow(KeySym keysym, const std::vector<KeyStroke>& strokes,
                                  std::size_t next)
{
    if (!spare_.empty()) {
        bindAhead(strokes, next);
        Press press;
        if (find(strokes[next], press))
            return press;
    }
    const auto oldest = std::min_element(bindings_.begin(), bindings_.end(),
                                         [](const Binding& a, const Binding& b) {
                                             return a.lastUse < b.lastUse;
                                         });
    Display* dpy = conn_.display();
    XSync(dpy, False);
    std::this_thread::sleep_until(oldest->lastUse + bindingGrace);
    std::erase_if(bySym_, [&](const auto& e) { return e.second.code == oldest->code; });
    std::erase_if(byChar_, [&](const auto& e) { return e.second.code == oldest->code; });
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(dpy, oldest->code, 2, syms, 1);
    oldest->keysym = keysym;
    oldest->lastUse = Clock::now() - bindingGrace;
    const Press press{oldest->code, 0};
    bySym_[keysym] = press;
    if (strokes[next].character != 0)
        byChar_[strokes[next].character] = press;
    return press;
}

void KeyTyper::restoreBindings()
{
    if (bindings_.empty())
        return;
    if (conn_.broken()) {
        bindings_.clear();
        return;
    }
    Display* dpy = conn_.display();
    XSync(dpy, False);
    auto lastUse = bindings_.front().lastUse;
    for (const Binding& b : bindings_)
        lastUse = std::max(lastUse, b.lastUse);
    std::this_thread::sleep_until(lastUse + bindingGrace);
    std::sort(bindings_.begin(), bindings_.end(),
              [](const Binding& a, const Binding& b) { return a.code < b.code; });
    std::size_t i = 0;
    while (i < bindings_.size()) {
        std::size_t run = 1;
        while (i + run < bindings_.size() && bindings_[i + run].code == bindings_[i].code + run)
            ++run;
        std::vector<KeySym> none(run, NoSymbol);
        XChangeKeyboardMapping(dpy, bindings_[i].code, 1, none.data(), static_cast<int>(run));
        i += run;
    }
    XSync(dpy, False);
    bindings_.clear();
    stale_ = true;
}

void KeyTyper::press(KeyCode code)
{
    XTestFakeKeyEvent(conn_.display(), code, True, CurrentTime);
    down_.push_back(code);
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

void KeyTyper::type(const std::vector<KeyStroke>& strokes)
{
    conn_.checkAlive();
    // A round trip first, so that every keymap change made before this call has been seen.
    XSync(conn_.display(), False);
    readEvents();
    if (stale_)
        loadKeymap();

    // Everything that can fail is checked before the first key goes down.
    unsigned explicitMods = 0;
    for (const KeyStroke& s : strokes) {
        explicitMods |= s.modifiers;
        Press press;
        if (find(s, press))
            continue;
        if (keysymToBind(s) == NoSymbol)
            throw LaunchError(LaunchFailure::Other, describe(s) + " cannot be typed.");
        if (spare_.empty() && bindings_.empty()) {
            throw LaunchError(LaunchFailure::Other,
                              describe(s) + " is not on the keyboard layout and no spare "
                                            "keycode is free to type it.");
        }
    }
    if (((explicitMods & ModShift) && shiftKey_ == 0)
        || ((explicitMods & ModControl) && controlKey_ == 0)
        || ((explicitMods & ModAlt) && altKey_ == 0)) {
        throw LaunchError(LaunchFailure::Other,
                          "The keyboard map has no SHIFT, CTRL or ALT key for a modifier of the "
                          "key string.");
    }

    // Releases every key and restores the keymap on every way out.
    struct Cleanup {
        KeyTyper& typer;
        ~Cleanup()
        {
            typer.releaseAll();
            typer.restoreBindings();
        }
    } cleanup{*this};

    bindAhead(strokes, 0);
    const std::array<std::pair<unsigned, KeyCode*>, 3> explicitKeys{
        {{ModShift, &shiftKey_}, {ModControl, &controlKey_}, {ModAlt, &altKey_}}};
    std::array<KeyCode, 3> heldExplicit{};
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
        if (!find(stroke, p))
            p = bindNow(keysymToBind(stroke), strokes, i);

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
        for (Binding& b : bindings_) {
            if (b.code == p.code)
                b.lastUse = Clock::now();
        }
        if (stroke.character == 0
            && (stroke.key == NamedKey::CapsLock || stroke.key == NamedKey::NumLock)) {
            // A lock changes the levels of what follows: wait for it, then read them again.
            XSync(conn_.display(), False);
            stale_ = true;
        }
    }
    releaseAll();
    conn_.checkAlive();
}

} // namespace tw::x11
