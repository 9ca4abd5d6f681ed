#pragma once
// Starting Tickwell at login through the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart).

#include <QString>
#include <QStringList>

namespace tw::autostart {

// The autostart entry's path for these environment values.
QString entryPath(const QString& configHome, const QString& userHome);

// One argument of a desktop entry's Exec key: quoted where it holds a reserved character,
// with "%" doubled, and with the backslashes of the quoting escaped once more, as a string
// value of a desktop entry needs.
QString execArgument(const QString& argument);

// A desktop entry's string value: backslash, line feed, carriage return and tab escaped.
QString stringValue(const QString& text);

// The desktop entry that starts `command` (program and arguments) at login. Its TryExec names
// the program, so a login after the program was removed skips the entry.
QByteArray entryContents(const QStringList& command);

// Writes the entry (readable by its owner only) or removes it. Returns an empty text on
// success, else what went wrong.
QString enable(const QString& path, const QStringList& command);
QString disable(const QString& path);

} // namespace tw::autostart
