// Fuzz target: the command-line splitter and its quoting.
// Properties: a command line either splits into at least one word or fails with
// CommandLineError; the words joined with their quoting split back into the same words; and
// any list of words (the input cut at its zero bytes) survives joining and splitting unchanged.

#include "platform/x11/commandline.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void requireRoundTrip(const QStringList& words)
{
    if (tw::x11::splitCommandLine(tw::x11::joinCommandLine(words)) != words)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString line = QString::fromUtf8(bytes);
    try {
        const QStringList words = tw::x11::splitCommandLine(line);
        if (words.isEmpty())
            std::abort();
        requireRoundTrip(words);
    } catch (const tw::x11::CommandLineError&) {
    }

    QStringList words;
    for (const QByteArray& word : bytes.split('\0'))
        words << QString::fromUtf8(word);
    requireRoundTrip(words);
    return 0;
}
