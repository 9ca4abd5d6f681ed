#pragma once
// Typing key strokes into the focused window with XTest, right under any keyboard layout.
//
// Each character is looked up in the live XKB keymap: the key that carries it in the current
// group and the modifiers its shift level needs (Shift, AltGr, ...). A character the layout
// lacks, or has only as a dead key, is bound to a spare keycode for the moment; the keymap is
// restored afterwards. Keymap changes are followed through the XKB and core notify events.

#include "platform/keysyntax.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>

#include <array>
#include <chrono>
#include <unordered_map>
#include <vector>

namespace tw::x11 {

class XConnection;

class KeyTyper {
public:
    // Throws LaunchError (Other) when the display lacks the XTest or XKB extension.
    explicit KeyTyper(const XConnection& conn);
    ~KeyTyper();
    KeyTyper(const KeyTyper&) = delete;
    KeyTyper& operator=(const KeyTyper&) = delete;

    // Types `strokes` and returns once the server has processed every event. Every key
    // pressed is released and every keymap change undone, also when an error is thrown
    // (LaunchError, kind Other).
    void type(const std::vector<KeyStroke>& strokes);

    // How long a temporary binding stays after its last use before the keymap is restored:
    // a program reads the keymap again only when it gets to the key event.
    static constexpr std::chrono::milliseconds bindingGrace{200};

private:
    // A key to press and the real modifiers that select the wanted level on it.
    struct Press {
        KeyCode code = 0;
        unsigned modifiers = 0;
    };

    void readEvents();
    void loadKeymap();
    bool find(const KeyStroke& stroke, Press& press) const;
    KeySym keysymToBind(const KeyStroke& stroke) const;
    void bindAhead(const std::vector<KeyStroke>& strokes, std::size_t from);
    Press bindNow(KeySym keysym, const std::vector<KeyStroke>& strokes, std::size_t next);
    void restoreBindings();
    void press(KeyCode code);
    void release(KeyCode code);
    void releaseAll();

    const XConnection& conn_;
    int xkbEventBase_ = 0;
    bool stale_ = true;

    // The keymap as seen for the current group and locked modifiers.
    std::unordered_map<KeySym, Press> bySym_;
    std::unordered_map<char32_t, Press> byChar_;
    std::array<KeyCode, 8> modifierKey_{}; // a key that sets each real modifier, 0 if none
    KeyCode shiftKey_ = 0;
    KeyCode controlKey_ = 0;
    KeyCode altKey_ = 0;
    std::vector<KeyCode> spare_; // keycodes without symbols, free for temporary bindings

    // Temporary bindings in place: keycode, its symbol and when it was last pressed.
    struct Binding {
        KeyCode code;
        KeySym keysym;
        std::chrono::steady_clock::time_point lastUse;
    };
    std::vector<Binding> bindings_;
    std::vector<KeyCode> down_; // keys pressed and not yet released
};

} // namespace tw::x11
