// Fuzz target: the profile reader and writer.
// Input: the file's bytes, then the section, the key and the value, separated by zero bytes.
// Properties: when the writer accepts the names and the value, reading them back gives the
// value as the reader returns any value (without surrounding blanks, cut to the buffer), and
// every other line of the file stays byte for byte with its own line break; only the written
// line, or that line and a new section line, are new, and an unterminated last line may gain a
// line break. When the writer refuses, the file is unchanged.

#include "platform/profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Line {
    QByteArray body;
    QByteArray end;
};

QList<Line> linesOf(const QByteArray& bytes)
{
    QList<Line> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', from);
        if (feed < 0) {
            // An unterminated last line ending in CR reads as the first half of a CR LF.
            const QByteArray rest = bytes.mid(from);
            if (rest.endsWith('\r'))
                lines.append({rest.chopped(1), "\r"});
            else
                lines.append({rest, {}});
            break;
        }
        const bool crlf = feed > from && bytes.at(feed - 1) == '\r';
        lines.append({bytes.mid(from, feed - from - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
        from = feed + 1;
    }
    return lines;
}

// An old line kept by the writer: the same bytes and break, or the last line, unterminated
// before, now ended.
bool kept(const Line& before, const Line& after, bool wasLast)
{
    return before.body == after.body &&
           (before.end == after.end || (wasLast && (before.end.isEmpty() || before.end == "\r")));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The value as the reader returns it: trimmed and cut to the buffer, a pair never split.
QString asRead(const QString& value)
{
    QString v = value.trimmed();
    if (v.size() > tw::profile::kBufferSize - 1) {
        v.truncate(tw::profile::kBufferSize - 1);
        if (v.back().isHighSurrogate())
            v.chop(1);
    }
    return v;
}

const QString& filePath()
{
    // In memory where the system offers it: the writer flushes every file it writes.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tickwell-fuzz-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/tickwell-fuzz-XXXXXX"));
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("Settings.ini"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const QByteArray before = parts.value(0);
    const QString section = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QStringLiteral("All Tasks");
    const QString key = parts.size() > 2 ? QString::fromUtf8(parts[2]) : QStringLiteral("Interval");
    const QString value = parts.size() > 3 ? QString::fromUtf8(parts[3]) : QStringLiteral("10");

    const QString& path = filePath();
    if (!writeAll(path, before))
        std::abort();
    if (!tw::profile::writeString(path, section, key, value)) {
        if (readAll(path) != before)
            std::abort();
        return 0;
    }
    if (tw::profile::readString(path, section, key, QStringLiteral("\x01 no such key")) != asRead(value))
        std::abort();

    const QList<Line> old = linesOf(before);
    const QList<Line> now = linesOf(readAll(path));
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && kept(old[head], now[head], head == old.size() - 1))
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           kept(old[old.size() - 1 - tail], now[now.size() - 1 - tail], tail == 0))
        ++tail;
    const qsizetype removed = old.size() - head - tail;
    const qsizetype added = now.size() - head - tail;
    // One line replaced (perhaps by itself), or one or two lines added.
    const bool replaced = (removed == 1 && added == 1) || (removed == 0 && added == 0);
    const bool inserted = removed == 0 && (added == 1 || added == 2);
    if (!replaced && !inserted)
        std::abort();
    return 0;
}
