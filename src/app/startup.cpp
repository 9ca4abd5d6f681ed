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
#include "store/scanquery.h"
#include "store/taskrecord.h"
#include "views/frmMain.h"
#include "views/frmPrepare.h"
#include "views/settings.h"

#include <QEventLoop>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <thread>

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

namespace {

// The compaction or the check of the task database, on a thread of its own: it touches only
// the database files, never a window or the program state.
class DatabasePreparation {
public:
    DatabasePreparation(const QString& folder, bool compact)
        : thread_([this, folder, compact] { work(folder, compact); }) {}
    ~DatabasePreparation() {
        if (thread_.joinable())
            thread_.join();
    }
    DatabasePreparation(const DatabasePreparation&) = delete;
    DatabasePreparation& operator=(const DatabasePreparation&) = delete;

    // Processes window events until the work is done; returns its failure, if any.
    std::exception_ptr wait() {
        if (!thread_.joinable())
            return failure_;  // waited for already
        QEventLoop loop;
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (!done_)
                loop_ = &loop;
        }
        if (loop_)
            loop.exec();
        thread_.join();
        return failure_;
    }
    // Why a compaction that was asked for could not be done; empty when it was done. Read it
    // after wait().
    QString compactionFailure() const { return compactionFailure_; }

private:
    void work(const QString& folder, bool compact) {
        try {
            // The compaction checks the original first, so it also serves as the check. One
            // that fails leaves the original as it was and says why.
            if (compact)
                compactionFailure_ = compactTaskDatabaseOrKeep(folder);
            else
                checkTaskDatabase(folder);
        } catch (...) {
            failure_ = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(mutex_);
        done_ = true;
        if (loop_)
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
    }

    std::mutex mutex_;
    bool done_ = false;
    QEventLoop* loop_ = nullptr;
    std::exception_ptr failure_;
    QString compactionFailure_;
    std::thread thread_;  // last: it starts once the members above exist
};

} // namespace

// The database must exist and belong to this instance alone before anything reads it.
// Returns whether a compacted copy may replace it.
bool StartupSequence::claimDatabase() {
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
    return canReplaceTaskDatabase(folder);
}

// After the compaction or the check: only a damaged original is offered for repair, and it is
// replaced only by a sound copy. Columns of the table's contract that it lacks are added, and
// the log says so.
void StartupSequence::finishDatabase(std::exception_ptr preparationFailure, const QString& compactionFailure,
                                     bool replaceable) {
    const QString folder = state_.folder();
    // A compaction that failed left the original as it was: the start says so and goes on.
    if (!compactionFailure.isEmpty())
        state_.dialogs().messageBox(nullptr, QString::fromLatin1(kCompactionFailedMessage).arg(compactionFailure),
                                    MbIconExclamation);
    if (preparationFailure) {
        try {
            std::rethrow_exception(preparationFailure);
        } catch (const DamagedDatabaseError&) {
            if (!replaceable)
                throw;
            state_.closeCursors();
            state_.dialogs().messageBox(nullptr, QString::fromLatin1(kRepairMessage), MbOk);
            repairTaskDatabase(folder);
            checkTaskDatabase(folder);
        }
    }
    // The original is intact now: a copy left beside it is stale.
    if (!discardLeftoverCompaction(folder))
        throw StoreError("Cannot remove the leftover compaction file");

    const auto db = Database::open(taskDatabaseFile(folder));
    const QStringList added = completeTasksTable(*db);
    if (!added.isEmpty())
        writeLogNote(state_, QStringLiteral("Task list: added the missing columns ") + added.join(QStringLiteral(", ")));
    ensureScanIndex(*db);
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
    // Step 6: nothing that acts on a task can be used while the list is prepared (the window
    // is in its preparing state since it was shown).
    ui::setHourglass();
    main.setScanInterval(30000);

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
    std::unique_ptr<DatabasePreparation> preparation;
    bool replaceable = false;
    try {
        // Step 4 starts first, on its own thread, so the windows come up meanwhile.
        replaceable = claimDatabase();
        const bool compact = settings::maintenanceRequested(state_.settingsPath());
        preparation = std::make_unique<DatabasePreparation>(state_.folder(), compact);
    } catch (const std::exception& failure) {
        return fail(failure);
    }

    frmMain& main = windows_.get<frmMain>();
    // Step 1.
    main.saveFixedSize();
    main.Timer1().setEnabled(false);
    try {
        // Step 3. The main window shows its list at once, but nothing in it that acts on a
        // task can be used until the list is prepared (step 6); the progress window stands
        // beside it.
        ui::centre(&main);
        ui::setHourglass();
        main.setPreparing(true);
        main.listTasks();
        // It takes the keyboard only once it is ready: keys typed before then would find its
        // commands still off.
        main.setAttribute(Qt::WA_ShowWithoutActivating, true);
        main.show();
        frmPrepare& prepare = windows_.get<frmPrepare>();
        ui::centre(&prepare);
        prepare.show();

        // Step 4 ends here: the cursors open on the database as the compaction left it.
        const std::exception_ptr preparationFailure = preparation->wait();
        finishDatabase(preparationFailure, preparation->compactionFailure(), replaceable);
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
        main.setPreparing(false);
        delete &prepare;

        // Step 18: the scan runs in every case, also over an empty table.
        main.startScan();
        main.setAttribute(Qt::WA_ShowWithoutActivating, false);
        main.show();
        main.activateWindow();
        return true;
    } catch (const std::exception& failure) {
        if (preparation)
            preparation->wait();
        main.hide();
        return fail(failure);
    }
}

bool StartupSequence::fail(const std::exception& failure) {
    delete windows_.find<frmPrepare>();
    state_.closeCursors();
    ui::restorePointer();
    state_.dialogs().messageBox(nullptr, startupFailedMessage(failure), MbOk);
    state_.instanceLock.release();
    return false;
}

} // namespace tw
