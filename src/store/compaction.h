#pragma once
// Compaction and repair of the task database, done so that no moment of it can lose the
// task list: the compacted copy is made complete and durable first, checked, and only then
// renamed over the original in one step. The copy is private to its owner from its first byte.
//
// tasks16.mdb may be a symbolic link: then the file it points to is compacted, through a copy
// beside that file, and the link stays as it is.

#include "platform/errors.h"

#include <QString>

namespace tw {

// The task database failed its check: it does not open as a sound database with a Tasks table.
class DamagedDatabaseError : public StoreError {
public:
    using StoreError::StoreError;
};

// The file that tasks16.mdb of `folder` stands for: the target of a symbolic link, or itself.
QString taskDatabaseFile(const QString& folder);

// True when the database file and its folder may be written by their owner, so that a
// compacted copy can replace it. A read-only file is opened as it is, never replaced.
bool canReplaceTaskDatabase(const QString& folder);

// Compacts the task database of `folder` through Tasksnew.MDB. The original must pass the full
// integrity check (DamagedDatabaseError otherwise), and the copy must open with a Tasks table
// holding as many records. The copy keeps the original's mode, never wider than owner-only.
// Throws StoreError; the original is then untouched and no Tasksnew.MDB is left behind.
void compactTaskDatabase(const QString& folder);

// Compacts as compactTaskDatabase() does when the database and its folder may be written. A
// compaction that cannot be done or fails on its way (a full disk, a folder that may not be
// written) leaves the original as it was and returns why, as a cause for a message; a damaged
// original still throws DamagedDatabaseError. Returns an empty text when the copy replaced
// the original, or when the database file itself may not be written (it is used as it is).
QString compactTaskDatabaseOrKeep(const QString& folder);

// Rebuilds a damaged task database of `folder` the same way. Only a copy that opens as a sound
// database with a Tasks table replaces it; otherwise StoreError and the original stays as it was.
void repairTaskDatabase(const QString& folder);

// When tasks16.mdb is missing and a Tasksnew.MDB stands alone in its place (an interrupted
// compaction, or a slip), and that copy passes the full check with a Tasks table, renames it
// into place and returns true. Otherwise changes nothing and returns false.
bool recoverLoneCompaction(const QString& folder);

// Removes a Tasksnew.MDB left by an interrupted compaction. Only call it while holding the
// instance lock and after the task database passed its check: then the original is intact.
// Returns false when it cannot be removed.
bool discardLeftoverCompaction(const QString& folder);

// Throws DamagedDatabaseError unless the task database of `folder` opens as a sound database
// with a Tasks table.
void checkTaskDatabase(const QString& folder);

} // namespace tw
