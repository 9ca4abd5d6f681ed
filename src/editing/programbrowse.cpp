#include "editing/programbrowse.h"

#include "platform/dialogs.h"
#include "platform/x11/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tw {

namespace {

constexpr const char* kProgramFilter = "Programs (*);;Applications (*.desktop)";
constexpr const char* kProgramFolder = "/usr/bin";
constexpr const char* kSoundFilter = "Sound Files (*.wav *.ogg *.oga)";
constexpr const char* kNoCommand = "The application entry \"%1\" names no program that Tickwell can start.";

// The raw value of `key` in the [Desktop Entry] group; nothing when it is missing.
std::optional<QString> desktopEntryValue(const QByteArray& contents, const QString& key) {
    bool inEntryGroup = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntryGroup || equals < 0)
            continue;
        if (line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

// The escapes of a string value: \s, \n, \t, \r and \\. Other backslashes stay for the
// quoting rules of Exec.
QString unescapeString(const QString& value) {
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': result += QLatin1Char(' '); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'r': result += QLatin1Char('\r'); break;
        case '\\': result += QLatin1Char('\\'); break;
        default:
            result += c;
            result += next;
        }
    }
    return result;
}

// Splits an Exec value into its arguments: blanks separate them, double quotes group them
// (inside, a backslash escapes ", `, $ and \). Field codes are removed as they are met, and
// an argument made of field codes alone is dropped. Nothing when a quote is left open.
std::optional<QStringList> execArguments(const QString& exec) {
    QStringList arguments;
    QString argument;
    bool started = false;    // an argument has begun
    bool quoted = false;     // it held quotes: kept even when it comes out empty
    bool hadFieldCode = false;
    bool inQuotes = false;
    const auto finish = [&] {
        if (started && (quoted || !argument.isEmpty() || !hadFieldCode))
            arguments << argument;
        argument.clear();
        started = quoted = hadFieldCode = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        const bool hasNext = i + 1 < exec.size();
        if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'))) {
            finish();
            continue;
        }
        started = true;
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            quoted = true;
        } else if (c == QLatin1Char('\\') && hasNext
                   && (!inQuotes || QStringLiteral("\"`$\\").contains(exec[i + 1]))) {
            argument += exec[++i];
        } else if (c == QLatin1Char('%') && hasNext) {
            const QChar code = exec[++i];
            if (code == QLatin1Char('%'))
                argument += code;
            else
                hadFieldCode = true;
        } else {
            argument += c;
        }
    }
    if (inQuotes)
        return std::nullopt;
    finish();
    return arguments;
}

} // namespace

std::optional<QString> commandFromDesktopEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QString> exec = desktopEntryValue(file.readAll(), QStringLiteral("Exec"));
    if (!exec)
        return std::nullopt;
    const std::optional<QStringList> arguments = execArguments(unescapeString(*exec));
    if (!arguments || arguments->isEmpty() || arguments->first().isEmpty())
        return std::nullopt;
    return x11::joinCommandLine(*arguments);
}

QString browseForCommand(Dialogs& dialogs, QWidget* parent, const QString& caption, const QString& current) {
    const QString path = dialogs.openFile(parent, caption, QLatin1String(kProgramFilter), QLatin1String(kProgramFolder));
    if (path.isEmpty())
        return current;
    if (!path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return x11::quoteWord(path);
    if (const std::optional<QString> command = commandFromDesktopEntry(path))
        return *command;
    dialogs.messageBox(parent, QString::fromLatin1(kNoCommand).arg(QDir::toNativeSeparators(path)), MbIconExclamation);
    return current;
}

QString browseForSound(Dialogs& dialogs, QWidget* parent, const QString& caption, const QString& current) {
    const QFileInfo currentFile(current.trimmed());
    const QString folder = currentFile.isAbsolute() && currentFile.dir().exists() ? currentFile.absolutePath() : QString();
    const QString path = dialogs.openFile(parent, caption, QLatin1String(kSoundFilter), folder);
    return path.isEmpty() ? current : path;
}

} // namespace tw
