#pragma once
// X keysyms of the keys a key string names: the keyboard's symbols as X and the desktop
// portals name them, independent of any keyboard layout.

#include "platform/keysyntax.h"

#include <cstdint>
#include <vector>

namespace tw {

// The keysym of a key without a character ({ENTER} is Return, {PGDN} is Next, ...).
std::uint32_t keysymOf(NamedKey key);

// The keysym that types `character`: its code point for Latin-1, else 0x1000000 plus its code
// point.
std::uint32_t keysymOfCharacter(char32_t character);

// The keysyms of Shift_L, Control_L and Alt_L.
std::uint32_t keysymOfModifier(KeyModifier modifier);

// One press or release of a key by its keysym.
struct KeysymEvent {
    std::uint32_t keysym = 0;
    bool pressed = false;

    bool operator==(const KeysymEvent& other) const = default;
};

// The presses and releases that type `strokes` in order: for each stroke its modifiers pressed
// (Shift, Control, Alt), the key pressed and released, the modifiers released in reverse.
std::vector<KeysymEvent> keysymEvents(const std::vector<KeyStroke>& strokes);

} // namespace tw
