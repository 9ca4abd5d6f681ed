#pragma once
// The start-up sequence: takes the folder's instance lock, compacts the database when the
// settings ask for it, opens the three cursors, reads the settings and starts the scan timer,
// showing its progress in "Preparing Task List...". The compaction (or the check of the
// database) runs on a worker thread while the main window comes up with its list; the
// cursors, and so the first scan, wait for it.

#include <QString>

#include <exception>

namespace tw {

class ProgramState;
class WindowRegistry;
class frmMain;

inline constexpr const char* kStartupFailedMessage =
    "There was an error opening the Task List.  Make sure that more than one instance of Tickwell is not "
    "running.  Tickwell will now terminate.  If this message appears again, log out and back in, then "
    "start Tickwell again.";

// A start that fails for another reason than a second instance: %1 names the cause.
inline constexpr const char* kStartupFailedCauseMessage =
    "There was an error opening the Task List: %1.  Tickwell will now terminate.";

// A setting that cannot be used: %1 is the sentence that names it.
inline constexpr const char* kStartupSettingsMessage = "There was an error in Settings.ini: %1  Tickwell will now terminate.";

// A compaction that could not be done at the start; the start goes on. %1 names the cause.
inline constexpr const char* kCompactionFailedMessage =
    "Tickwell could not compact the Task List: %1.  The Task List was left as it was, and Tickwell starts with it.";

inline constexpr const char* kRepairMessage =
    "There was an error opening you task list.  The list may be corrupted.  Press OK to have Tickwell "
    "attempt to repair it.";

class StartupSequence {
public:
    StartupSequence(ProgramState& state, WindowRegistry& windows);

    // Runs the sequence. On success the main window is shown and the scan timer runs. On any
    // failure the start-up message has been shown, the cursors are closed and false is
    // returned: the program must end.
    bool run();

private:
    bool claimDatabase();
    void finishDatabase(std::exception_ptr preparationFailure, const QString& compactionFailure, bool replaceable);
    void writeFirstStartSettings();
    void openCursors(frmMain& main);
    void readSettings(frmMain& main);
    void progress(int percent);
    // The failure path: the start-up message, then nothing is left open.
    bool fail(const std::exception& failure);

    ProgramState& state_;
    WindowRegistry& windows_;
};

} // namespace tw
