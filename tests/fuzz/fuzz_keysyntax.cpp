// Fuzz target: the key-syntax parser.
// Property: any text either parses into at most MaxKeyStrokes strokes, each a character that can
// be typed or a named key with only the three modifier bits, or fails with KeySyntaxError at a
// position inside the text. It never crashes, never recurses without bound and throws nothing
// else.

#include "platform/keysyntax.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString keys = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::vector<tw::KeyStroke> strokes = tw::parseKeySyntax(keys);
        if (strokes.size() > tw::MaxKeyStrokes)
            std::abort();
        for (const tw::KeyStroke& s : strokes) {
            if ((s.modifiers & ~(tw::ModShift | tw::ModControl | tw::ModAlt)) != 0)
                std::abort();
            if (s.character != 0 && (s.character < 0x20 || (s.character >= 0x7f && s.character < 0xa0)))
                std::abort();
        }
    } catch (const tw::KeySyntaxError& e) {
        if (e.position() < 1 || e.position() > keys.toUcs4().size() + 1)
            std::abort();
    }
    return 0;
}
