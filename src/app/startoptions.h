#pragma once
// The command line: --help, --version, --home DIR and --autostart on|off, in the manner of Qt
// and GNU programs. Parsed before any window exists, so that --version and --help never need a
// display or touch a file.

#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

struct StartOptions {
    // When set, the program ends at once with this exit code (help, version, autostart, errors).
    std::optional<int> exitCode;
    // The program folder given with --home; empty when not given.
    QString home;
    // --autostart: true for on, false for off.
    std::optional<bool> autostart;
    // What to print on standard output and standard error before ending or starting.
    QString out;
    QString err;
};

// Parses `arguments` (the first is the program's name). An unknown option, a missing or wrong
// value, or an unexpected argument sets exitCode 2 with a one-line error in `err`.
StartOptions parseStartOptions(const QStringList& arguments);

} // namespace tw
