#pragma once
// A short WAV file for the sound tests.

#include <QString>

namespace tw::test {

// Writes 0.1 s of mono 16-bit PCM silence at 22050 Hz to `path`.
void writeWav(const QString& path);

} // namespace tw::test
