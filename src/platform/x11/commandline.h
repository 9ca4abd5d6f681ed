#pragma once
// Splitting a task's command line into program and arguments, as a POSIX shell splits words,
// but without any expansion: no shell ever sees the line.

#include <QStringList>

#include <stdexcept>

namespace tw::x11 {

// An empty command line or one with an unbalanced quote or a trailing backslash.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Words are separated by blanks (space, tab, line ends). Single quotes keep everything up to
// the next single quote; double quotes keep everything up to the next unescaped double quote,
// where a backslash escapes only `"`, `\`, `$` and `` ` ``; outside quotes a backslash keeps
// the next character. `;`, `|`, `$(...)`, `>` and the like are plain characters. Throws
// CommandLineError.
QStringList splitCommandLine(const QString& commandLine);

// `word` as splitCommandLine reads it back as one word: unchanged when it holds only letters,
// digits and `_@%+=:,./-`, otherwise in single quotes (a single quote inside written '\'').
QString quoteWord(const QString& word);
// The words joined by single blanks, each quoted as quoteWord does.
QString joinCommandLine(const QStringList& words);

} // namespace tw::x11
