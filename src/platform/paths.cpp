#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tw::paths {

namespace {

// The running executable's folder, also before any QCoreApplication exists.
QString executableFolder() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.canonicalFilePath()).absolutePath();
}

} // namespace

bool isBuildTree(const QString& executableDir) {
    return QFileInfo::exists(QDir(executableDir).filePath(QStringLiteral("CMakeCache.txt")));
}

QString xdgBaseFolder(const QString& value, const QString& userHome, const char* fallback) {
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir(userHome).filePath(QString::fromLatin1(fallback)));
}

QString userDataFolder(const QString& dataHome, const QString& userHome) {
    return QDir(xdgBaseFolder(dataHome, userHome, ".local/share")).filePath(QStringLiteral("tickwell"));
}

QString chooseProgramFolder(const FolderInputs& inputs) {
    if (!inputs.homeOption.isEmpty())
        return QDir(inputs.homeOption).absolutePath();
    if (!inputs.homeVariable.isEmpty())
        return QDir(inputs.homeVariable).absolutePath();
    if (isBuildTree(inputs.executableDir))
        return inputs.executableDir;
    return userDataFolder(inputs.dataHome, inputs.userHome);
}

QString helpFolderFor(const QString& executableDir) {
    if (isBuildTree(executableDir))
        return executableDir;
    return QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral("../share/tickwell")));
}

QString programFolder(const QString& homeOption) {
    return chooseProgramFolder({homeOption, qEnvironmentVariable("TICKWELL_HOME"), executableFolder(),
                                qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath()});
}

QString helpFolder() { return helpFolderFor(executableFolder()); }

bool makePrivateFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !makePrivateFolder(parent))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    return ::mkdir(native.constData(), S_IRWXU) == 0 || errno == EEXIST;
}

QString inFolder(const QString& folder, const char* file) { return QDir(folder).filePath(QString::fromLatin1(file)); }

} // namespace tw::paths
