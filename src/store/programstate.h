#pragma once
// The program-wide state: the three table cursors, the shared flags, the values read from
// the settings and the seams to the platform. One instance lives for the program's life.

#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/programs.h"
#include "platform/sound.h"
#include "store/instancelock.h"

#include <QSet>
#include <QString>
#include <memory>

namespace tw {

// The SoundFile value (trimmed) that means no reminder sound.
inline constexpr const char* kNoSound = "None";

// The platform services the windows use; tests swap in doubles.
struct Seams {
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    Programs* programs = nullptr;
    Help* help = nullptr;
    Sound* sound = nullptr;
};

class ProgramState {
public:
    ProgramState(QString folder, Seams seams);
    ~ProgramState();

    // Files of the program folder.
    QString folder() const { return folder_; }
    QString databasePath() const;
    QString settingsPath() const;
    QString logPath() const;
    // The help document, in the help folder (see paths::helpFolder()).
    QString helpPath() const;
    void setHelpFolder(QString folder) { helpFolder_ = std::move(folder); }

    Dialogs& dialogs() const { return *seams_.dialogs; }
    Clock& clock() const { return *seams_.clock; }
    Programs& programs() const { return *seams_.programs; }
    Help& help() const { return *seams_.help; }
    Sound& sound() const { return *seams_.sound; }

    // Up to 10000 times: stop when neither RecordBusy nor ScanInProgress is set, otherwise
    // yield once. The flags stay as they are.
    void yieldWhileBusy();
    // The waiting step: yieldWhileBusy, then clear both flags.
    void waitForIdle();

    // Opens a new connection on the task database and a cursor on Tasks, replacing `cursor`
    // (and the connection that held it). Throws StoreError.
    void openCursor(std::unique_ptr<TableCursor>& cursor);
    // Opens `cursor` as openCursor() does when it is missing or was closed.
    void ensureOpen(std::unique_ptr<TableCursor>& cursor);
    // Closes every cursor and connection.
    void closeCursors();
    // When the task database's file was replaced since a cursor was opened (restored from a
    // backup, copied in from another machine), opens each such cursor again on the file now in
    // its place and returns true. ListCursor and ScanCursor then stand on the first record;
    // PropsCursor on the first record with the task name it stood on (after the last record
    // when the new file has none), so that the properties dialog saves into the new file and
    // never into another task. While a record operation holds a cursor (RecordBusy, or a
    // pending edit) nothing is done and false returned: a later call sees the new file.
    bool reopenIfReplaced();

    // Cursors, each on its own connection.
    std::unique_ptr<TableCursor> ListCursor;
    std::unique_ptr<TableCursor> ScanCursor;
    std::unique_ptr<TableCursor> PropsCursor;

    // Shared flags.
    bool ScanInProgress = false;
    bool RecordBusy = false;
    bool EndTaskRequested = false;
    bool NotifyPending = false;
    bool PropertiesOpen = false;
    bool ReminderShowing = false;
    bool TaskListEmpty = false;

    // Values read from the settings at start-up.
    qint32 ScanIntervalMs = 30000;
    bool RetroScanEnabled = false;
    bool AdvanceDateEnabled = false;
    bool AppActivateEnabled = true;
    // In a Wayland session: started programs open X11 windows; keys for a program without
    // one go through the desktop's portal.
    bool StartUnderX11 = true;
    bool WaylandPortal = true;
    QString SoundFile = QStringLiteral("None");
    qint32 WaitSeconds = 0;

    // The task the properties dialog is to open.
    QString SelectedTaskName;

    // Sound files that could not be played, each noted in the activity log once.
    QSet<QString> soundFailuresNoted;
    // The user has been told that the activity log cannot be written (once per run).
    mutable bool logFailureTold = false;

    // Held from start-up to the end: one Tickwell per folder.
    InstanceLock instanceLock;

private:
    QString folder_;
    QString helpFolder_;
    Seams seams_;
    // Connections keyed by the cursor they serve.
    std::unique_ptr<Database> listDb_, scanDb_, propsDb_;
    std::unique_ptr<Database>& connectionFor(const std::unique_ptr<TableCursor>& cursor);
};

} // namespace tw
