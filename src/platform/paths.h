#pragma once
// The program's folder, the help document's folder, and the files that live in them.

#include <QString>

namespace tw::paths {

// What the choice of the program folder depends on, so that the rule can be tested.
struct FolderInputs {
    QString homeOption;     // --home DIR
    QString homeVariable;   // TICKWELL_HOME
    QString executableDir;  // the folder of the running executable
    QString dataHome;       // XDG_DATA_HOME
    QString userHome;       // HOME
};

// The program folder: --home, else TICKWELL_HOME, else for an installed program the user's data
// folder ($XDG_DATA_HOME/tickwell, by default ~/.local/share/tickwell), else (a build tree) the
// executable's folder. Relative names are made absolute. Creates nothing.
QString chooseProgramFolder(const FolderInputs& inputs);

// True when `executableDir` is a CMake build tree (it holds CMakeCache.txt), not an installation.
bool isBuildTree(const QString& executableDir);

// An XDG base folder: `value` (an XDG_*_HOME variable) when it is an absolute path, else
// `userHome` joined with `fallback` (".local/share", ".config"); a relative value is invalid.
QString xdgBaseFolder(const QString& value, const QString& userHome, const char* fallback);

// The user's data folder for Tickwell: $XDG_DATA_HOME/tickwell when that is an absolute path,
// else $HOME/.local/share/tickwell.
QString userDataFolder(const QString& dataHome, const QString& userHome);

// The folder holding the help document: <prefix>/share/tickwell for an installed program, the
// executable's folder in a build tree.
QString helpFolderFor(const QString& executableDir);

// The choice above made from this process's environment and executable; `homeOption` is the
// --home option, empty when not given.
QString programFolder(const QString& homeOption = QString());
QString helpFolder();

// Creates `folder` and any missing parents readable by the owner only (mode 700) when it does
// not exist. Returns false when it cannot be made.
bool makePrivateFolder(const QString& folder);

// File names inside the program folder.
inline constexpr const char* kDatabaseFile = "tasks16.mdb";
inline constexpr const char* kCompactFile = "Tasksnew.MDB";
inline constexpr const char* kSettingsFile = "Settings.ini";
inline constexpr const char* kLogFile = "TickLog.log";
inline constexpr const char* kLockFile = ".tickwell.lock";
inline constexpr const char* kHelpFile = "tickwell-help.html";

// `folder` joined with `file`.
QString inFolder(const QString& folder, const char* file);

} // namespace tw::paths
