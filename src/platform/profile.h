#pragma once
// Profile files ("ini" files): sections in square brackets followed by key=value lines.
// Section and key names are matched without regard to case; values are read into a buffer
// of 100 characters (so at most 99 characters come back), and the default applies when the
// file, the section or the key is missing.

#include <QString>

namespace tw::profile {

inline constexpr int kBufferSize = 100;

// Reads the value of `key` in `section` of `file`, or `defaultValue`.
QString readString(const QString& file, const QString& section, const QString& key,
                   const QString& defaultValue);

// Writes key=value into `section` of `file`, adding the section or the key when missing and
// keeping every other line as it was. The file is replaced atomically. Returns false on
// failure, and for a section, key or value that holds a line break.
bool writeString(const QString& file, const QString& section, const QString& key, const QString& value);

} // namespace tw::profile
