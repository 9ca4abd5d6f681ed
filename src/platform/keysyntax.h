#pragma once
// The key syntax of keystroke macros, parsed into the key strokes to send, without reference
// to any window system.
//
// A key string is read left to right: ordinary characters type themselves, `~` is ENTER,
// reserved characters are written in braces ({+} {^} {%} {~} {(} {)} {[} {]} {{} {}}), keys
// without a character are codes in braces ({TAB}, {F5}, ...), the prefixes `+` `^` `%` hold
// SHIFT, CTRL and ALT for the next item, a parenthesised group after them keeps them held for
// the whole group, and {key n} presses a key n times.

#include <QString>

#include <stdexcept>
#include <vector>

namespace tw {

// A malformed key string: unbalanced braces or parentheses, an unknown key code, a bad count,
// a modifier without a key, groups nested too deeply or more strokes than one string may send. The message names the fault and its position (1-based).
class KeySyntaxError : public std::runtime_error {
public:
    KeySyntaxError(const std::string& what, int position)
        : std::runtime_error(what), position_(position) {}
    // Position of the offending character in the key string, counted from 1.
    int position() const { return position_; }

private:
    int position_;
};

// Keys that type no character, as the key codes name them.
enum class NamedKey {
    Backspace, Break, CapsLock, Delete, Down, End, Enter, Escape, Help, Home, Insert, Left,
    NumLock, PageDown, PageUp, PrintScreen, Right, ScrollLock, Tab, Up,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16
};

// Modifier keys held while a stroke is pressed (bits of KeyStroke::modifiers).
enum KeyModifier : unsigned { ModShift = 1u, ModControl = 2u, ModAlt = 4u };

// One press of one key. Either `character` is non-zero and the stroke types that character,
// or it is zero and `key` names the key.
struct KeyStroke {
    char32_t character = 0;
    NamedKey key = NamedKey::Enter;
    unsigned modifiers = 0;

    bool operator==(const KeyStroke& other) const = default;
};

// Largest count of a repetition {key n}.
constexpr int MaxKeyRepeat = 9999;
// Deepest nesting of parenthesised groups.
constexpr int MaxKeyGroupDepth = 32;
// Most strokes that one key string may send, repetitions included.
constexpr std::size_t MaxKeyStrokes = 100000;

// Parses `keys` into the strokes to send, in order. A repetition yields its strokes one by
// one. Tab, line feed and carriage return in the text stand for TAB and ENTER (a carriage
// return followed by a line feed is one ENTER). Throws KeySyntaxError.
std::vector<KeyStroke> parseKeySyntax(const QString& keys);

// The first code of the key code table for `key`, without braces: "BACKSPACE", "F5".
QString keyCodeName(NamedKey key);

} // namespace tw
