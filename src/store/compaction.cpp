#include "store/compaction.h"

#include "platform/database.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "store/taskrecord.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

namespace tw {

namespace {

// Checks `db` and returns the record count of its Tasks table.
int checkedRecordCount(Database& db, Database::Check check = Database::Check::Full) {
    db.checkIntegrity(check);
    return db.openTable(QString::fromLatin1(kTasksTable))->recordCount();
}

int checkedRecordCount(const QString& path, Database::Check check = Database::Check::Full) {
    return checkedRecordCount(*Database::open(path), check);
}

// Runs the full check of the original; its failure is the one that a repair may mend. A file
// that is locked, on a full disk, unreadable or missing is not damaged: that error stays as it is.
template <typename Check>
auto checkOriginal(Check&& check) {
    try {
        return check();
    } catch (const StoreError& e) {
        if (e.kind() != StoreFailure::Damaged && e.kind() != StoreFailure::Other)
            throw;
        throw DamagedDatabaseError(StoreFailure::Damaged, e.what());
    }
}

// The compaction copy: Tasksnew.MDB beside the database file.
QString copyBeside(const QString& database) {
    return paths::inFolder(QFileInfo(database).absolutePath(), paths::kCompactFile);
}

// The owner's permission bits of `path`, or -1 when it cannot be read.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// True when `path` opens as a sound database with a Tasks table.
bool isSoundTaskDatabase(const QString& path) {
    try {
        checkedRecordCount(path);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

// Clears the way for a new copy. A copy left beside an intact original is stale. Beside a
// damaged one it may be the better task list: a sound one is kept (StoreError), any other is
// removed.
void removeLeftover(const QString& copy, bool originalIntact) {
    if (!QFileInfo::exists(copy) && !QFileInfo(copy).isSymLink())
        return;
    if (!originalIntact && isSoundTaskDatabase(copy))
        throw StoreError("A sound compaction copy stands beside the damaged task database");
    if (!QFile::remove(copy))
        throw StoreError("Cannot remove the leftover compaction file");
}

// Compacts the database into Tasksnew.MDB, checks the copy and renames it over the original.
// Maintenance (`repair` false) requires the copy to hold as many records as the original; a
// repair also rebuilds the copy's indexes, which the compaction copies as they are.
void compactInto(const QString& folder, bool repair) {
    const bool keepCount = !repair;
    const QString original = taskDatabaseFile(folder);
    const QString copy = copyBeside(original);
    const int mode = modeOf(original);
    if (mode < 0)
        throw StoreError("Cannot read the task database's permissions");
    int expected = -1;
    {
        // One connection checks the original and makes the copy.
        auto db = checkOriginal([&] { return Database::open(original); });
        if (keepCount)
            expected = checkOriginal([&] { return checkedRecordCount(*db); });
        removeLeftover(copy, keepCount);
        // The copy is written without a flush per page; compactInto flushes it once at the
        // end, and its folder is flushed below, all before the swap.
        sqlite3_exec(db->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        db->compactInto(copy, static_cast<unsigned>(mode) & (S_IRUSR | S_IWUSR));
    }
    if (!files::syncFile(QFileInfo(copy).absolutePath())) {
        QFile::remove(copy);
        throw StoreError("Cannot flush the folder of the compacted database");
    }
    try {
        if (repair)
            Database::open(copy)->rebuildIndexes();
        // A copy SQLite has just written needs only the quick check; a repaired one the full.
        const int count = checkedRecordCount(copy, repair ? Database::Check::Full : Database::Check::Quick);
        if (keepCount && count != expected)
            throw StoreError("The compacted database lost records");
        if (!files::replaceFile(copy, original))
            throw StoreError("Cannot rename the compacted database into place");
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
}

// True when the owner may write `path`: its owner write bit is set and the system agrees.
bool ownerMayWrite(const QString& path) {
    const int mode = modeOf(path);
    return mode >= 0 && (mode & S_IWUSR) != 0 && QFileInfo(path).isWritable();
}

} // namespace

QString taskDatabaseFile(const QString& folder) {
    const QString path = paths::inFolder(folder, paths::kDatabaseFile);
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

bool canReplaceTaskDatabase(const QString& folder) {
    const QString database = taskDatabaseFile(folder);
    return ownerMayWrite(database) && ownerMayWrite(QFileInfo(database).absolutePath());
}

void compactTaskDatabase(const QString& folder) { compactInto(folder, false); }

QString compactTaskDatabaseOrKeep(const QString& folder) {
    const QString database = taskDatabaseFile(folder);
    if (!ownerMayWrite(database)) {
        checkTaskDatabase(folder);
        return QString();
    }
    if (!ownerMayWrite(QFileInfo(database).absolutePath())) {
        checkTaskDatabase(folder);
        return QStringLiteral("its folder may not be written");
    }
    try {
        compactTaskDatabase(folder);
        return QString();
    } catch (const DamagedDatabaseError&) {
        throw;
    } catch (const StoreError& e) {
        // compactInto() removed its copy: the original is untouched and still sound.
        checkTaskDatabase(folder);
        return storeFailureCause(e);
    }
}

void repairTaskDatabase(const QString& folder) { compactInto(folder, true); }

void checkTaskDatabase(const QString& folder) {
    checkOriginal([&] { return checkedRecordCount(taskDatabaseFile(folder)); });
}

bool recoverLoneCompaction(const QString& folder) {
    const QString database = paths::inFolder(folder, paths::kDatabaseFile);
    const QString leftover = paths::inFolder(folder, paths::kCompactFile);
    // A link, even a dangling one, is not a missing database.
    if (QFileInfo(database).isSymLink() || QFileInfo::exists(database) || !QFileInfo::exists(leftover))
        return false;
    return isSoundTaskDatabase(leftover) && files::replaceFile(leftover, database);
}

bool discardLeftoverCompaction(const QString& folder) {
    try {
        removeLeftover(copyBeside(taskDatabaseFile(folder)), true);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

} // namespace tw
