#include "app/autostart.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tw::autostart {

QString entryPath(const QString& configHome, const QString& userHome) {
    return QDir(paths::xdgBaseFolder(configHome, userHome, ".config"))
        .filePath(QStringLiteral("autostart/tickwell.desktop"));
}

QString execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = arg;
    }
    // The Exec value is itself a desktop-entry string, in which a backslash is written twice.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QString stringValue(const QString& text) {
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        default: value += c;
        }
    }
    return value;
}

QByteArray entryContents(const QStringList& command) {
    QStringList exec;
    for (const QString& argument : command)
        exec << execArgument(argument);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tickwell\n"
                                        "Comment=Runs scheduled programs and reminders\n"
                                        "TryExec=%2\n"
                                        "Exec=%1\n"
                                        "Icon=tickwell\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec.join(QLatin1Char(' ')), stringValue(command.value(0)));
    return text.toUtf8();
}

QString enable(const QString& path, const QStringList& command) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!paths::makePrivateFolder(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    if (!files::writeAtomically(path, entryContents(command)))
        return QStringLiteral("cannot write %1").arg(path);
    return QString();
}

QString disable(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return QStringLiteral("cannot remove %1").arg(path);
    return QString();
}

} // namespace tw::autostart
