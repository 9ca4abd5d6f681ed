#pragma once
// The scan's narrowed reads: a walk over only the records that may be due now, or may have
// been missed, chosen by SQL on the stored forms. The rules that decide stay with the scan,
// which applies them to every record these walks visit; the conditions here only leave out
// records that are certain to fail them, so a record stored in any other form is visited.

#include <QDateTime>
#include <QString>

namespace tw {

class Database;
class TableCursor;

// Adds the index the two walks below read, when the database has none and can take it. A
// database that cannot (a read-only file) is walked without it.
void ensureScanIndex(Database& db);

// Moves `cursor` to the first record that may be due at `now` (same date, same hour and
// minute, not disabled); the walk from there visits only such records, in table order. When
// the clock has just skipped into this minute (`clockSkipped`), a record of any earlier day or
// minute may come due in it, so every record up to today that is not disabled is visited.
void moveToDueCandidates(TableCursor& cursor, const QDateTime& now, bool clockSkipped);

// Moves `cursor` to the first record that may have been missed at `now` (its date and time
// passed, not disabled, not a spent once-only task); the walk visits only such records.
void moveToMissedCandidates(TableCursor& cursor, const QDateTime& now);

} // namespace tw
