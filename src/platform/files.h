#pragma once
// File operations that must not leave a half-written file behind.

#include <QByteArray>
#include <QString>

namespace tw::files {

// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames it over
// `path` in one step, then flushes the folder. Returns false on any failure; `path` is then as
// it was, unless only the final flush of the folder failed. A crash at any moment leaves either
// the old or the new contents (and perhaps a stray ".<name>.tmp-*" file beside it, which the
// next write removes). The new
// file keeps the permissions of the old one; a new file is readable by its owner only.
bool writeAtomically(const QString& path, const QByteArray& contents);

// Flushes the file `path` to disk. Returns false on failure.
bool syncFile(const QString& path);

// Renames `from` over `to` in one step and flushes the folder. Returns false on failure.
bool replaceFile(const QString& from, const QString& to);

// Opens `path` for append (creating it readable by its owner only), writes `line` and CR LF,
// closes it. A symbolic link at `path` is not followed: that fails with ELOOP and its target
// stays untouched. Returns false on failure, with the errno in `error` when given.
bool appendLine(const QString& path, const QString& line, int* error = nullptr);

} // namespace tw::files
