#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace tw::paths {

QString programFolder() {
    const QString home = qEnvironmentVariable("TICKWELL_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString inFolder(const QString& folder, const char* file) { return QDir(folder).filePath(QString::fromLatin1(file)); }

} // namespace tw::paths
