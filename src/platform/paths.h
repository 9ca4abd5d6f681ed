#pragma once
// The program's folder and the files that live in it.

#include <QString>

namespace tw::paths {

// The folder named by TICKWELL_HOME when set, otherwise the executable's folder.
QString programFolder();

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
