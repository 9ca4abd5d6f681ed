#pragma once
// The record of calls that the portal stand-ins keep: one line per call, appended and flushed
// at once, so that a test reads it while they run.

#include <QFile>
#include <QString>

namespace tools {

inline QFile*& recordFile()
{
    static QFile* file = nullptr;
    return file;
}

inline void record(const QString& line)
{
    recordFile()->write(line.toUtf8() + '\n');
    recordFile()->flush();
}

} // namespace tools
