#pragma once
// Reading and writing whole files in tests.

#include <QByteArray>
#include <QString>

namespace tw::test {

// The bytes of `path`; an empty array when it cannot be read.
QByteArray fileContents(const QString& path);

// Creates or truncates `path` and writes `contents`. Returns false on failure.
bool writeFileContents(const QString& path, const QByteArray& contents);

} // namespace tw::test
