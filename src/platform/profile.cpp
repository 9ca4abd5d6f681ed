#include "platform/profile.h"

#include "platform/files.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>
#include <optional>

namespace tw::profile {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// One line of a profile file as it stands in the file: its bytes without the line break, and
// its own line break ("\n", "\r\n", or nothing on an unterminated last line). The writer
// puts back every line it does not change exactly so.
struct Line {
    QByteArray body;
    QByteArray end;
    QString text;  // the body as text, for matching names and reading values
};

// A line's text: UTF-8 where the bytes are valid UTF-8, otherwise Latin-1, so that a value in
// a legacy encoding still reads back as the characters it holds. Only the file's first bytes
// can be its UTF-8 mark (load takes it off); elsewhere the decoder keeps it as a character.
QString decodeLine(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// The file's lines; none when it does not exist, nothing when it cannot be read.
std::optional<QList<Line>> load(const QString& file)
{
    QList<Line> lines;
    QFile input(file);
    if (!input.exists())
        return lines;
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        return std::nullopt;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', from);
        Line line;
        if (feed < 0) {
            // An unterminated last line ending in CR holds the first half of a CR LF.
            line.body = bytes.mid(from);
            if (line.body.endsWith('\r')) {
                line.body.chop(1);
                line.end = QByteArray("\r");
            }
            from = bytes.size();
        } else {
            const bool crlf = feed > from && bytes.at(feed - 1) == '\r';
            line.body = bytes.mid(from, feed - from - (crlf ? 1 : 0));
            line.end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            from = feed + 1;
        }
        QByteArrayView body(line.body);
        if (lines.isEmpty() && body.startsWith(kUtf8Mark))
            body = body.sliced(kUtf8Mark.size());
        line.text = decodeLine(body);
        lines.append(line);
    }
    return lines;
}

bool save(const QString& file, const QList<Line>& lines)
{
    QByteArray bytes;
    for (const Line& line : lines)
        bytes += line.body + line.end;
    return files::writeAtomically(file, bytes);
}

// True for a whole line break; an unterminated last line has none, or only the CR of one.
bool isLineBreak(const QByteArray& end)
{
    return end == "\n" || end == "\r\n";
}

// The line break for a line the writer adds after line `after` (-1: at the start): that
// line's own, else the first one the file uses, else "\n".
QByteArray lineEndFor(const QList<Line>& lines, qsizetype after)
{
    if (after >= 0 && isLineBreak(lines.at(after).end))
        return lines.at(after).end;
    for (const Line& line : lines)
        if (isLineBreak(line.end))
            return line.end;
    return QByteArray("\n");
}

// Inserts a new line with `text` after line `after`, ending an unterminated line before it
// (a lone CR there becomes a CR LF).
void insertLine(QList<Line>& lines, qsizetype after, const QString& text)
{
    const QByteArray end = lineEndFor(lines, after);
    if (after >= 0 && !isLineBreak(lines[after].end))
        lines[after].end = lines[after].end == "\r" ? QByteArray("\r\n") : end;
    lines.insert(after + 1, Line{text.toUtf8(), end, text});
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

Location locate(const QList<Line>& lines, const QString& section, const QString& key)
{
    Location found;
    bool inSection = false;
    bool inFirstSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<QString> name = sectionName(lines.at(i).text)) {
            inSection = sameName(*name, section);
            inFirstSection = inSection && found.sectionEnd < 0;
            if (inFirstSection)
                found.sectionEnd = i + 1;
            continue;
        }
        if (inFirstSection && !lines.at(i).text.trimmed().isEmpty())
            found.sectionEnd = i + 1;
        if (!inSection || found.keyLine >= 0)
            continue;
        const std::optional<Entry> entry = entryOf(lines.at(i).text);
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
    const std::optional<QList<Line>> lines = load(file);
    if (!lines)
        return cutToBuffer(defaultValue);
    // Names are looked up as the writer writes them: without surrounding blanks.
    const Location found = locate(*lines, section.trimmed(), key.trimmed());
    return cutToBuffer(found.keyLine >= 0 ? found.value : defaultValue);
}

bool writeString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    if (!writable(section, key, value))
        return false;
    std::optional<QList<Line>> lines = load(file);
    if (!lines)
        return false;
    const QString sectionText = section.trimmed();
    const QString keyText = key.trimmed();
    const Location found = locate(*lines, sectionText, keyText);
    const QString entry = keyText + QLatin1Char('=') + value;
    if (found.keyLine >= 0) {
        Line& line = (*lines)[found.keyLine];
        line.body = entry.toUtf8();
        line.text = entry;
    } else if (found.sectionEnd >= 0) {
        insertLine(*lines, found.sectionEnd - 1, entry);
    } else {
        insertLine(*lines, lines->size() - 1, QLatin1Char('[') + sectionText + QLatin1Char(']'));
        insertLine(*lines, lines->size() - 1, entry);
    }
    return save(file, *lines);
}

} // namespace tw::profile
