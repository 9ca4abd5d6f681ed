#include "platform/x11/commandline.h"

#include <algorithm>

namespace tw::x11 {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

QStringList splitCommandLine(const QString& commandLine)
{
    QStringList words;
    QString word;
    bool inWord = false; // a word has begun, even if it is empty so far ("" is a word)
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine[i];
        if (isBlank(c)) {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        if (c == u'\'') {
            const qsizetype close = commandLine.indexOf(u'\'', i + 1);
            if (close < 0)
                throw CommandLineError("The command line has a single quote without its closing quote.");
            word += commandLine.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < n && commandLine[j] != u'"'; ++j) {
                const QChar d = commandLine[j];
                if (d == u'\\' && j + 1 < n) {
                    const QChar next = commandLine[j + 1];
                    if (next == u'"' || next == u'\\' || next == u'$' || next == u'`') {
                        word += next;
                        ++j;
                        continue;
                    }
                }
                word += d;
            }
            if (j >= n)
                throw CommandLineError("The command line has a double quote without its closing quote.");
            i = j;
        } else if (c == u'\\') {
            if (i + 1 >= n)
                throw CommandLineError("The command line ends with a backslash.");
            word += commandLine[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.append(word);
    if (words.isEmpty())
        throw CommandLineError("The command line is empty.");
    return words;
}

QString quoteWord(const QString& word)
{
    static const QString plain = QStringLiteral("_@%+=:,./-");
    const bool needsQuotes = word.isEmpty() || std::any_of(word.cbegin(), word.cend(), [](QChar c) {
        return !(c.isLetterOrNumber() && c.unicode() < 128) && !plain.contains(c);
    });
    if (!needsQuotes)
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString joinCommandLine(const QStringList& words)
{
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString& word : words)
        quoted << quoteWord(word);
    return quoted.join(QLatin1Char(' '));
}

} // namespace tw::x11
