#pragma once
// Typing key strokes into one window with XTest, right under any keyboard layout.
//
// Each character is looked up in the live XKB keymap: the key that carries it in the current
// group and the modifiers its shift level needs (Shift, AltGr, ...). A character the layout
// lacks, or has only as a dead key, is bound to a spare keycode for the moment. Keymap changes
// are followed through the XKB and core notify events.
//
// Typing goes to one target window and stops as soon as that window loses the input focus.
// It waits until the user holds no key and no other program holds the keyboard; Caps Lock
// and Num Lock are off while it types and as before afterwards; the screen saver is held off.
// A spare keycode is given a new symbol only once the target has read every key sent with the
// old one (asked with a _NET_WM_PING round trip where the window answers it, after a grace
// time where it does not), and the next key on it goes out once the target has the new
// mapping.

#include "platform/keysyntax.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>

#include <array>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

class QTimer;

namespace tw::x11 {

class XConnection;

class KeyTyper {
public:
    // The window keys go to. A default one is the window that holds the focus when typing
    // begins; type() hands back the one it chose, so that a macro's later keys go to the same
    // window.
    struct Target {
        Window window = None;
        // The focus was on no window (None or PointerRoot) and must stay exactly there.
        bool exactFocus = false;
        // The window held the focus for earlier keys of the same macro.
        bool typedBefore = false;
    };

    // Throws LaunchError (Other) when the display lacks the XTest or XKB extension. `waitLimit`
    // bounds each wait for the keyboard (another program's grab) and for the target's answer.
    KeyTyper(const XConnection& conn, std::chrono::milliseconds waitLimit);
    ~KeyTyper();
    KeyTyper(const KeyTyper&) = delete;
    KeyTyper& operator=(const KeyTyper&) = delete;

    // Types `strokes` into `target` and returns once the server has processed every event
    // and, where the target answers pings, the target has read them; hands back the target it
    // typed into. Throws LaunchError (Other) naming the cause: the target does not hold or
    // loses the focus, a key stays held by the user, another program keeps the keyboard
    // grabbed, the keymap cannot be used, a character cannot be typed. Every key pressed is
    // released and the lock state put back on every way out.
    Target type(const std::vector<KeyStroke>& strokes, const Target& target);

    // How long a temporary binding stays after its last use when the target cannot be asked
    // whether it has read its keys.
    static constexpr std::chrono::milliseconds bindingGrace{500};
    // How long a window that has not answered a ping yet is given for its first answer.
    static constexpr std::chrono::milliseconds firstPingWait{1000};
    // How long typing waits for the user to let go of the keys held when it begins.
    static constexpr std::chrono::milliseconds heldKeyWait{5000};

private:
    using Clock = std::chrono::steady_clock;

    // A key to press and the real modifiers that select the wanted level on it.
    struct Press {
        KeyCode code = 0;
        unsigned modifiers = 0;
    };

    void readEvents();
    void waitForEvents(Clock::time_point until);
    void loadKeymap();
    bool find(const KeyStroke& stroke, Press& press) const;
    KeySym keysymToBind(const KeyStroke& stroke) const;
    void validate(const std::vector<KeyStroke>& strokes);
    Press resolve(const std::vector<KeyStroke>& strokes, std::size_t next);
    void bindAhead(const std::vector<KeyStroke>& strokes, std::size_t from);
    void rebind(const std::vector<KeyStroke>& strokes, std::size_t from);
    void changeMapping(const std::vector<std::pair<KeyCode, KeySym>>& changes);
    void restoreBindings();
    void deferRestore();
    void cancelDeferredRestore();

    void waitUntilKeyboardFree();
    bool otherProgramHoldsKeyboard();
    void chooseTarget(const Target& target);
    void checkTargetFocused();
    void guard();
    void catchUp();
    bool pingTarget();
    void suspendLocks();
    void restoreLocks();
    void endSession();

    void press(KeyCode code);
    void release(KeyCode code);
    void releaseAll();

    const XConnection& conn_;
    const std::chrono::milliseconds waitLimit_;
    int xkbEventBase_ = 0;
    bool screenSaverExtension_ = false;
    bool stale_ = true;

    // The keymap as seen for the current group and locked modifiers; our own bindings are
    // not part of it.
    std::unordered_map<KeySym, Press> bySym_;
    std::unordered_map<char32_t, Press> byChar_;
    std::array<KeyCode, 8> modifierKey_{}; // a key that sets each real modifier, 0 if none
    KeyCode shiftKey_ = 0;
    KeyCode controlKey_ = 0;
    KeyCode altKey_ = 0;
    std::vector<KeyCode> spare_; // keycodes without symbols, free for temporary bindings

    // Temporary bindings in place: keycode, its symbol and when a key went out on it last.
    struct Binding {
        KeyCode code;
        KeySym keysym;
        Clock::time_point lastUse;
    };
    std::vector<Binding> bindings_;
    Clock::time_point restoreDue_{};
    std::unique_ptr<QTimer> restoreTimer_;
    std::vector<KeyCode> down_; // keys pressed and not yet released

    // The window being typed into: the focus must stay on `target_` (or, with `exactFocus_`,
    // be exactly `focusAtStart_`, for a focus of None or PointerRoot).
    Window target_ = None;
    bool exactFocus_ = false;
    Window focusAtStart_ = None;
    bool typedBefore_ = false; // the target held the focus for earlier keys of the macro
    Window client_ = None; // the target's top-level client window
    bool pingable_ = false;
    std::vector<Window> focusSeenOk_;
    bool grabNoticed_ = false; // the focus went away for a keyboard grab
    std::vector<Window> answering_; // windows that have answered a ping
    std::vector<Window> silent_;    // windows that list pings and did not answer the first
    long pingSent_ = 0;
    long pingAnswered_ = 0;
    Clock::time_point lastKey_{};
    unsigned lockMask_ = 0;
    unsigned locksBefore_ = 0;
};

} // namespace tw::x11
