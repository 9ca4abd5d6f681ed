#pragma once
// The Browse for a task's command line, shared by the properties dialog and the wizard. The
// file dialog offers every file ("Programs", starting in /usr/bin) and the desktop's
// application entries ("Applications (*.desktop)"). A chosen program becomes its path, quoted
// when it holds blanks or other special characters; a chosen application entry becomes the
// command of its Exec key without the field codes (%f, %U, ...). Either way the text splits
// back into the intended words with the command-line splitter of the program start.

#include <QString>
#include <optional>

class QWidget;

namespace tw {

class Dialogs;

// Shows the file dialog and returns the new command-line text; `current` when the user
// cancels, or when the chosen entry names no command (a message box says so).
QString browseForCommand(Dialogs& dialogs, QWidget* parent, const QString& caption, const QString& current);

// The command line of the desktop entry file `path`: the Exec key of its [Desktop Entry]
// group, unescaped and unquoted by the desktop entry rules, field codes removed (an argument
// that was only a field code is dropped; %% stays a single %), and quoted again for the
// command-line splitter. Nothing when the file cannot be read, has no Exec key, or its Exec
// has an unbalanced quote or no program left.
std::optional<QString> commandFromDesktopEntry(const QString& path);

// The sound file Browse: "Sound Files (*.wav *.ogg *.oga)", starting in the folder of
// `current` when that exists. Returns the chosen path, or `current` when cancelled.
QString browseForSound(Dialogs& dialogs, QWidget* parent, const QString& caption, const QString& current);

} // namespace tw
