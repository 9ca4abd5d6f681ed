#include "platform/profile.h"

#include "platform/files.h"

#include <QFile>
#include <QStringList>
#include <optional>

namespace tw::profile {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// A profile file as lines, with what is needed to write it back the same way.
struct ProfileText {
    QStringList lines;
    QString lineEnd = QStringLiteral("\n");
    bool utf8Mark = false;
};

// The file's lines; an empty text when it does not exist, nothing when it cannot be read.
std::optional<ProfileText> load(const QString& file)
{
    ProfileText text;
    QFile input(file);
    if (!input.exists())
        return text;
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        return std::nullopt;
    text.utf8Mark = bytes.startsWith(kUtf8Mark);
    if (text.utf8Mark)
        bytes.remove(0, kUtf8Mark.size());
    if (bytes.contains("\r\n"))
        text.lineEnd = QStringLiteral("\r\n");
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.isEmpty())
        return text;
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        text.lines.append(line);
    }
    return text;
}

bool save(const QString& file, const ProfileText& text)
{
    QByteArray bytes = text.utf8Mark ? kUtf8Mark : QByteArray();
    for (const QString& line : text.lines)
        bytes += (line + text.lineEnd).toUtf8();
    return files::writeAtomically(file, bytes);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isComment(const QString& trimmedLine)
{
    return trimmedLine.startsWith(QLatin1Char(';')) || trimmedLine.startsWith(QLatin1Char('#'));
}

// The name of a "[name]" line.
std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (!trimmed.startsWith(QLatin1Char('[')) || close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

struct Entry {
    QString key;
    QString value;
};

// The key and value of a "key=value" line; comments and other lines hold none.
std::optional<Entry> entryOf(const QString& line)
{
    const QString trimmed = line.trimmed();
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0 || isComment(trimmed))
        return std::nullopt;
    const QString key = trimmed.left(equals).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    return Entry{key, trimmed.mid(equals + 1).trimmed()};
}

// Where a key stands. Every section of the name counts as one; the first key found wins.
struct Location {
    qsizetype keyLine = -1;        // line of the key, or -1
    qsizetype sectionEnd = -1;     // line after the last non-blank line of the first such section, or -1
    QString value;
};

Location locate(const QStringList& lines, const QString& section, const QString& key)
{
    Location found;
    bool inSection = false;
    bool inFirstSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<QString> name = sectionName(lines.at(i))) {
            inSection = sameName(*name, section);
            inFirstSection = inSection && found.sectionEnd < 0;
            if (inFirstSection)
                found.sectionEnd = i + 1;
            continue;
        }
        if (inFirstSection && !lines.at(i).trimmed().isEmpty())
            found.sectionEnd = i + 1;
        if (!inSection || found.keyLine >= 0)
            continue;
        const std::optional<Entry> entry = entryOf(lines.at(i));
        if (entry && sameName(entry->key, key)) {
            found.keyLine = i;
            found.value = entry->value;
        }
    }
    return found;
}

// The buffer holds kBufferSize characters with the terminating zero.
QString cutToBuffer(QString value)
{
    constexpr qsizetype kMaxLength = kBufferSize - 1;
    if (value.size() <= kMaxLength)
        return value;
    value.truncate(kMaxLength);
    if (value.back().isHighSurrogate())
        value.chop(1);
    return value;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Names that would not read back as the same section and key.
bool writable(const QString& section, const QString& key, const QString& value)
{
    const QString trimmedKey = key.trimmed();
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    if (section.trimmed().isEmpty() || section.contains(QLatin1Char(']')))
        return false;
    return !trimmedKey.isEmpty() && !trimmedKey.contains(QLatin1Char('=')) && !isComment(trimmedKey)
        && !trimmedKey.startsWith(QLatin1Char('['));
}

} // namespace

QString readString(const QString& file, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    const std::optional<ProfileText> text = load(file);
    if (!text)
        return cutToBuffer(defaultValue);
    const Location found = locate(text->lines, section, key);
    return cutToBuffer(found.keyLine >= 0 ? found.value : defaultValue);
}

bool writeString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    if (!writable(section, key, value))
        return false;
    std::optional<ProfileText> text = load(file);
    if (!text)
        return false;
    const Location found = locate(text->lines, section, key);
    const QString line = key.trimmed() + QLatin1Char('=') + value;
    if (found.keyLine >= 0) {
        text->lines[found.keyLine] = line;
    } else if (found.sectionEnd >= 0) {
        text->lines.insert(found.sectionEnd, line);
    } else {
        text->lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        text->lines.append(line);
    }
    return save(file, *text);
}

} // namespace tw::profile
