#include "store/compaction.h"

#include "platform/database.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "store/taskrecord.h"

#include <QFile>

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

// Compacts the database into Tasksnew.MDB, checks the copy and renames it over the original.
// Maintenance (`repair` false) requires the copy to hold as many records as the original; a
// repair also rebuilds the copy's indexes, which the compaction copies as they are.
void compactInto(const QString& folder, bool repair) {
    const bool keepCount = !repair;
    const QString original = paths::inFolder(folder, paths::kDatabaseFile);
    const QString copy = paths::inFolder(folder, paths::kCompactFile);
    int expected = -1;
    {
        // One connection checks the original and makes the copy.
        auto db = Database::open(original);
        if (keepCount)
            expected = checkedRecordCount(*db);
        db->compactInto(copy);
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

} // namespace

void compactTaskDatabase(const QString& folder) { compactInto(folder, false); }

void repairTaskDatabase(const QString& folder) { compactInto(folder, true); }

void checkTaskDatabase(const QString& folder) { checkedRecordCount(paths::inFolder(folder, paths::kDatabaseFile)); }

bool discardLeftoverCompaction(const QString& folder) {
    const QString leftover = paths::inFolder(folder, paths::kCompactFile);
    return !QFile::exists(leftover) || QFile::remove(leftover);
}

} // namespace tw
