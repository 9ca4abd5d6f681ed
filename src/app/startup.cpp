#include "app/startup.h"

#include "app/windowregistry.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "scheduler/activitylog.h"
#include "store/compaction.h"
#include "store/instancelock.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "views/frmMain.h"
#include "views/frmPrepare.h"
#include "views/settings.h"

#include <QFileInfo>

namespace tw {

namespace {

// The folder is in use by another Tickwell: the case the fixed start-up message describes.
class SecondInstanceError : public StoreError {
public:
    using StoreError::StoreError;
};

// The message for a start that failed with `failure`.
QString startupFailedMessage(const std::exception& failure) {
    if (dynamic_cast<const SecondInstanceError*>(&failure))
        return QString::fromLatin1(kStartupFailedMessage);
    if (dynamic_cast<const settings::SettingsError*>(&failure))
        return QString::fromLatin1(kStartupSettingsMessage).arg(QString::fromUtf8(failure.what()));
    if (const auto* store = dynamic_cast<const StoreError*>(&failure))
        return QString::fromLatin1(kStartupFailedCauseMessage).arg(storeFailureCause(*store));
    return QString::fromLatin1(kStartupFailedCauseMessage).arg(QString::fromUtf8(failure.what()));
}

} // namespace

StartupSequence::StartupSequence(ProgramState& state, WindowRegistry& windows) : state_(state), windows_(windows) {}

void StartupSequence::progress(int percent) {
    windows_.get<frmPrepare>().setProgress(percent);
    ui::yield();
}

// The database must exist, belong to this instance alone and open soundly before the steps
// that read it; it is compacted when `compact` is set and it may be replaced. Only a damaged
// original is offered for repair, and it is replaced only by a sound copy. Columns of the
// table's contract that it lacks are added, and the log says so.
void StartupSequence::prepareDatabase(bool compact) {
    const QString folder = state_.folder();
    if (!state_.instanceLock.acquire(folder))
        throw SecondInstanceError("Another instance of Tickwell uses this folder");
    // A missing database: an interrupted compaction's sound copy takes its place, or else the
    // first start creates an empty table.
    if (!QFileInfo(state_.databasePath()).isSymLink() && !QFileInfo::exists(state_.databasePath()) &&
        !recoverLoneCompaction(folder)) {
        createTaskDatabase(state_.databasePath());
        writeFirstStartSettings();
    }

    const bool replaceable = canReplaceTaskDatabase(folder);
    try {
        // The compaction checks the original first, so it also serves as the check. One that
        // fails leaves the original as it was: the start says so and goes on with it.
        const QString compactionFailure = compact ? compactTaskDatabaseOrKeep(folder) : QString();
        if (!compact)
            checkTaskDatabase(folder);
        if (!compactionFailure.isEmpty())
            state_.dialogs().messageBox(nullptr, QString::fromLatin1(kCompactionFailedMessage).arg(compactionFailure),
                                        MbIconExclamation);
    } catch (const DamagedDatabaseError&) {
        if (!replaceable)
            throw;
        state_.closeCursors();
        state_.dialogs().messageBox(nullptr, QString::fromLatin1(kRepairMessage), MbOk);
        repairTaskDatabase(folder);
        checkTaskDatabase(folder);
    }
    // The original is intact now: a copy left beside it is stale.
    if (!discardLeftoverCompaction(folder))
        throw StoreError("Cannot remove the leftover compaction file");

    const QStringList added = completeTasksTable(*Database::open(taskDatabaseFile(folder)));
    if (!added.isEmpty())
        writeLogNote(state_, QStringLiteral("Task list: added the missing columns ") + added.join(QStringLiteral(", ")));
}

// A new folder (neither a task list nor settings yet) gets its settings file, with the
// missed-task check on. A settings file that exists is never changed. A write that fails
// leaves the defaults in force and is noted in the log.
void StartupSequence::writeFirstStartSettings() {
    const QString file = state_.settingsPath();
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        return;
    const QStringList failed = settings::writeFirstStartSettings(file);
    if (!failed.isEmpty())
        writeLogNote(state_, QStringLiteral("Settings: could not write ") + failed.join(QStringLiteral(", ")) +
                                 QStringLiteral(" to ") + file);
}

void StartupSequence::openCursors(frmMain& main) {
    // Step 6: nothing can be used while the list is prepared.
    main.setEnabled(false);
    main.setNewEnabled(false);
    ui::setHourglass();
    main.setScanInterval(30000);
    main.setTaskListEnabled(false);
    main.setSelectionCommandsEnabled(false);

    // Step 7: the main list's cursor.
    state_.openCursor(state_.ListCursor);
    main.refreshList();

    // Step 8.
    if (state_.ListCursor->recordCount() == 0) {
        main.showEmptyList();
    } else {
        state_.ListCursor->moveFirst();
    }
    progress(40);

    // Step 10: the scan's cursor, on a connection of its own.
    state_.openCursor(state_.ScanCursor);
    if (!state_.TaskListEmpty)
        state_.ScanCursor->moveFirst();
    progress(60);

    // Step 12: the properties dialog's cursor, on a third connection.
    state_.openCursor(state_.PropsCursor);
    if (!state_.TaskListEmpty)
        state_.PropsCursor->moveFirst();
    ui::yield();
    progress(80);
}

void StartupSequence::readSettings(frmMain& main) {
    const settings::StartupSettings s = settings::readStartupSettings(state_.settingsPath());
    state_.RetroScanEnabled = s.retroScan;
    state_.AdvanceDateEnabled = s.advanceDate;
    state_.WaitSeconds = s.intervalSeconds;
    state_.SoundFile = s.sound;
    state_.AppActivateEnabled = s.appActivate;
    state_.StartUnderX11 = s.startUnderX11;
    state_.WaylandPortal = s.waylandPortal;
    main.setScanInterval(state_.WaitSeconds * 1000);
}

bool StartupSequence::run() {
    frmMain& main = windows_.get<frmMain>();

    // Step 1.
    main.saveFixedSize();
    main.Timer1().setEnabled(false);
    try {
        // Step 3.
        ui::centre(&main);
        main.Timer1().setEnabled(false);
        ui::setHourglass();
        main.hide();
        frmPrepare& prepare = windows_.get<frmPrepare>();
        prepare.open();
        ui::yield();

        // Step 4.
        prepareDatabase(settings::maintenanceRequested(state_.settingsPath()));
        progress(20);

        openCursors(main);
        readSettings(main);

        // Steps 15 to 17.
        if (!state_.TaskListEmpty)
            main.setTaskListEnabled(true);
        ui::yield();
        if (state_.TaskListEmpty)
            main.showEmptyList();
        ui::yield();
        progress(100);
        main.setNewEnabled(true);
        ui::yield();
        ui::restorePointer();
        main.setEnabled(true);
        delete &prepare;

        // Step 18: the scan runs in every case, also over an empty table.
        main.startScan();
        main.show();
        return true;
    } catch (const std::exception& failure) {
        delete windows_.find<frmPrepare>();
        state_.closeCursors();
        ui::restorePointer();
        state_.dialogs().messageBox(nullptr, startupFailedMessage(failure), MbOk);
        state_.instanceLock.release();
        return false;
    }
}

} // namespace tw
