#include "platform/keysyntax.h"

#include <QList>

#include <array>
#include <string>
#include <string_view>

namespace tw {

namespace {

struct KeyCode {
    std::string_view code;
    NamedKey key;
};

// Every code of the table, aliases included; the first code of a key is its name.
constexpr std::array<KeyCode, 42> keyCodes{{
    {"BACKSPACE", NamedKey::Backspace}, {"BS", NamedKey::Backspace},
    {"BKSP", NamedKey::Backspace},      {"BREAK", NamedKey::Break},
    {"CAPSLOCK", NamedKey::CapsLock},   {"DELETE", NamedKey::Delete},
    {"DEL", NamedKey::Delete},          {"DOWN", NamedKey::Down},
    {"END", NamedKey::End},             {"ENTER", NamedKey::Enter},
    {"ESC", NamedKey::Escape},          {"HELP", NamedKey::Help},
    {"HOME", NamedKey::Home},           {"INSERT", NamedKey::Insert},
    {"LEFT", NamedKey::Left},           {"NUMLOCK", NamedKey::NumLock},
    {"PGDN", NamedKey::PageDown},       {"PGUP", NamedKey::PageUp},
    {"PRTSC", NamedKey::PrintScreen},   {"RIGHT", NamedKey::Right},
    {"SCROLLLOCK", NamedKey::ScrollLock}, {"TAB", NamedKey::Tab},
    {"UP", NamedKey::Up},               {"F1", NamedKey::F1},
    {"F2", NamedKey::F2},               {"F3", NamedKey::F3},
    {"F4", NamedKey::F4},               {"F5", NamedKey::F5},
    {"F6", NamedKey::F6},               {"F7", NamedKey::F7},
    {"F8", NamedKey::F8},               {"F9", NamedKey::F9},
    {"F10", NamedKey::F10},             {"F11", NamedKey::F11},
    {"F12", NamedKey::F12},             {"F13", NamedKey::F13},
    {"F14", NamedKey::F14},             {"F15", NamedKey::F15},
    {"F16", NamedKey::F16},
}};

// Built by appending: GCC 12 at -O3 reports a false -Wrestrict for "literal" + std::string.
std::string quoted(const std::u32string& text)
{
    std::string out(1, '\'');
    out += QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    out += '\'';
    return out;
}

// Recursive descent over the key string, one item at a time.
class Parser {
public:
    explicit Parser(const QString& keys)
    {
        const QList<uint> ucs4 = keys.toUcs4();
        text_.reserve(static_cast<std::size_t>(ucs4.size()));
        for (const uint c : ucs4)
            text_.push_back(static_cast<char32_t>(c));
    }

    std::vector<KeyStroke> parse()
    {
        sequence(0, false);
        return std::move(strokes_);
    }

private:
    [[noreturn]] void fail(const std::string& what, std::size_t at) const
    {
        const int position = static_cast<int>(at) + 1;
        throw KeySyntaxError("Key string error at position " + std::to_string(position) + ": "
                                 + what,
                             position);
    }

    bool atEnd() const { return pos_ >= text_.size(); }

    // Items up to the end of the text, or up to the `)` closing a group opened at `groupStart`.
    void sequence(unsigned held, bool inGroup, std::size_t groupStart = 0)
    {
        while (!atEnd()) {
            if (text_[pos_] == U')') {
                if (!inGroup)
                    fail("')' has no matching '('", pos_);
                ++pos_;
                return;
            }
            item(held);
        }
        if (inGroup)
            fail("'(' has no matching ')'", groupStart);
    }

    void item(unsigned held)
    {
        unsigned modifiers = held;
        const std::size_t prefixStart = pos_;
        bool prefixed = false;
        while (!atEnd()) {
            const char32_t c = text_[pos_];
            if (c == U'+')
                modifiers |= ModShift;
            else if (c == U'^')
                modifiers |= ModControl;
            else if (c == U'%')
                modifiers |= ModAlt;
            else
                break;
            prefixed = true;
            ++pos_;
        }
        if (prefixed && (atEnd() || text_[pos_] == U')'))
            fail("a modifier (+, ^ or %) must be followed by a key", prefixStart);

        const std::size_t at = pos_;
        const char32_t c = text_[pos_];
        switch (c) {
        case U'(':
            ++pos_;
            if (!atEnd() && text_[pos_] == U')')
                fail("'()' is an empty group", at);
            if (depth_ == MaxKeyGroupDepth)
                fail("groups are nested too deeply (at most " + std::to_string(MaxKeyGroupDepth) + " levels)", at);
            ++depth_;
            sequence(modifiers, true, at);
            --depth_;
            return;
        case U'{':
            braced(modifiers);
            return;
        case U'~':
            ++pos_;
            add(KeyStroke{0, NamedKey::Enter, modifiers}, 1, at);
            return;
        case U'}':
            fail("'}' has no matching '{'; write {}} to type a brace", at);
        case U'[':
        case U']':
        {
            const char reserved = static_cast<char>(c);
            std::string message(1, '\'');
            message += reserved;
            message += "' is reserved; write {";
            message += reserved;
            message += "} to type it";
            fail(message, at);
        }
        default:
            break;
        }
        ++pos_;
        if (c == U'\r' && !atEnd() && text_[pos_] == U'\n')
            ++pos_;
        add(character(c, modifiers, at), 1, at);
    }

    // A character typed as itself; control characters other than tab and line ends have no key.
    KeyStroke character(char32_t c, unsigned modifiers, std::size_t at) const
    {
        if (c == U'\t')
            return KeyStroke{0, NamedKey::Tab, modifiers};
        if (c == U'\n' || c == U'\r')
            return KeyStroke{0, NamedKey::Enter, modifiers};
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            fail("control character " + std::to_string(static_cast<unsigned>(c))
                     + " cannot be typed; use a key code",
                 at);
        return KeyStroke{c, NamedKey::Enter, modifiers};
    }

    // {X}, {CODE}, {X n} or {CODE n}. The first character after the brace belongs to the key
    // even when it is a brace, so {}} and {{} name the braces.
    void braced(unsigned modifiers)
    {
        const std::size_t open = pos_;
        ++pos_;
        if (atEnd())
            fail("'{' has no matching '}'", open);
        std::size_t close = pos_ + 1;
        while (close < text_.size() && text_[close] != U'}')
            ++close;
        if (close >= text_.size())
            fail("'{' has no matching '}'", open);
        const std::u32string content = text_.substr(pos_, close - pos_);
        pos_ = close + 1;

        std::u32string key = content;
        int count = 1;
        const std::size_t space = content.rfind(U' ');
        if (content.size() > 1 && space != std::u32string::npos && space > 0) {
            key = content.substr(0, space);
            count = repeatCount(content.substr(space + 1), open + 1 + space + 1);
        }

        KeyStroke stroke;
        if (key.size() == 1) {
            stroke = character(key[0], modifiers, open + 1);
        } else {
            stroke = KeyStroke{0, namedKey(key, open + 1), modifiers};
        }
        add(stroke, count, open);
    }

    int repeatCount(const std::u32string& digits, std::size_t at) const
    {
        if (digits.empty())
            fail("the count after the space is missing", at);
        long value = 0;
        for (const char32_t d : digits) {
            if (d < U'0' || d > U'9')
                fail("bad count " + quoted(digits) + ": the count must be a whole number", at);
            value = value * 10 + static_cast<long>(d - U'0');
            if (value > MaxKeyRepeat)
                fail("count " + quoted(digits) + " is too large (at most "
                         + std::to_string(MaxKeyRepeat) + ")",
                     at);
        }
        return static_cast<int>(value);
    }

    NamedKey namedKey(const std::u32string& code, std::size_t at) const
    {
        std::string upper;
        for (const char32_t c : code) {
            if (c >= 0x80)
                fail("unknown key code {" + QString::fromUcs4(code.data(),
                     static_cast<qsizetype>(code.size())).toStdString() + "}", at);
            upper.push_back(static_cast<char>(c >= U'a' && c <= U'z' ? c - 32 : c));
        }
        for (const KeyCode& k : keyCodes) {
            if (k.code == upper)
                return k.key;
        }
        fail("unknown key code {" + QString::fromUcs4(code.data(),
             static_cast<qsizetype>(code.size())).toStdString() + "}", at);
    }

    // Adds `count` presses of `stroke`, the item that starts at `at`.
    void add(const KeyStroke& stroke, int count, std::size_t at)
    {
        const auto n = static_cast<std::size_t>(count);
        if (n > MaxKeyStrokes - strokes_.size())
            fail("the key string sends more than " + std::to_string(MaxKeyStrokes) + " strokes", at);
        strokes_.insert(strokes_.end(), n, stroke);
    }

    std::u32string text_;
    std::size_t pos_ = 0;
    int depth_ = 0;  // groups open around the current item
    std::vector<KeyStroke> strokes_;
};

} // namespace

std::vector<KeyStroke> parseKeySyntax(const QString& keys)
{
    return Parser(keys).parse();
}

QString keyCodeName(NamedKey key)
{
    for (const KeyCode& k : keyCodes) {
        if (k.key == key)
            return QString::fromLatin1(k.code.data(), static_cast<qsizetype>(k.code.size()));
    }
    return QString();
}

} // namespace tw
