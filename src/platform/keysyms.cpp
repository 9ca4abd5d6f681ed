#include "platform/keysyms.h"

#include <X11/keysym.h>

namespace tw {

std::uint32_t keysymOf(NamedKey key)
{
    switch (key) {
    case NamedKey::Backspace: return XK_BackSpace;
    case NamedKey::Break: return XK_Break;
    case NamedKey::CapsLock: return XK_Caps_Lock;
    case NamedKey::Delete: return XK_Delete;
    case NamedKey::Down: return XK_Down;
    case NamedKey::End: return XK_End;
    case NamedKey::Enter: return XK_Return;
    case NamedKey::Escape: return XK_Escape;
    case NamedKey::Help: return XK_Help;
    case NamedKey::Home: return XK_Home;
    case NamedKey::Insert: return XK_Insert;
    case NamedKey::Left: return XK_Left;
    case NamedKey::NumLock: return XK_Num_Lock;
    case NamedKey::PageDown: return XK_Next;
    case NamedKey::PageUp: return XK_Prior;
    case NamedKey::PrintScreen: return XK_Print;
    case NamedKey::Right: return XK_Right;
    case NamedKey::ScrollLock: return XK_Scroll_Lock;
    case NamedKey::Tab: return XK_Tab;
    case NamedKey::Up: return XK_Up;
    default:
        return XK_F1 + static_cast<std::uint32_t>(static_cast<int>(key) - static_cast<int>(NamedKey::F1));
    }
}

std::uint32_t keysymOfCharacter(char32_t character)
{
    const auto code = static_cast<std::uint32_t>(character);
    return code <= 0xff ? code : 0x1000000u + code;
}

std::uint32_t keysymOfModifier(KeyModifier modifier)
{
    switch (modifier) {
    case ModShift: return XK_Shift_L;
    case ModControl: return XK_Control_L;
    case ModAlt: return XK_Alt_L;
    }
    return XK_Shift_L;
}

std::vector<KeysymEvent> keysymEvents(const std::vector<KeyStroke>& strokes)
{
    constexpr KeyModifier order[] = {ModShift, ModControl, ModAlt};
    std::vector<KeysymEvent> events;
    events.reserve(strokes.size() * 2);
    for (const KeyStroke& stroke : strokes) {
        for (const KeyModifier m : order)
            if (stroke.modifiers & m)
                events.push_back({keysymOfModifier(m), true});
        const std::uint32_t sym = stroke.character != 0 ? keysymOfCharacter(stroke.character) : keysymOf(stroke.key);
        events.push_back({sym, true});
        events.push_back({sym, false});
        for (auto m = std::rbegin(order); m != std::rend(order); ++m)
            if (stroke.modifiers & *m)
                events.push_back({keysymOfModifier(*m), false});
    }
    return events;
}

} // namespace tw
