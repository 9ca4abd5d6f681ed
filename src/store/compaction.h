#pragma once
// Compaction and repair of the task database, done so that no moment of it can lose the
// task list: the compacted copy is made complete and durable first, checked, and only then
// renamed over the original in one step.

#include <QString>

namespace tw {

// Compacts tasks16.mdb of `folder` through Tasksnew.MDB. The original must pass the full
// integrity check (so this also tells a damaged file), and the copy must open with a Tasks
// table holding as many records. Throws StoreError; the original is then untouched and no
// Tasksnew.MDB is left behind.
void compactTaskDatabase(const QString& folder);

// Rebuilds a damaged tasks16.mdb of `folder` the same way. Only a copy that opens as a sound
// database with a Tasks table replaces it; otherwise StoreError and the original stays as it was.
void repairTaskDatabase(const QString& folder);

// Removes a Tasksnew.MDB left by an interrupted compaction. Only call it while holding the
// instance lock: then tasks16.mdb is the intact original. Returns false when it cannot be removed.
bool discardLeftoverCompaction(const QString& folder);

// Throws StoreError unless tasks16.mdb of `folder` opens as a sound database with a Tasks table.
void checkTaskDatabase(const QString& folder);

} // namespace tw
