#pragma once
// The shown fields of every Tasks record, read for the views that list them (the main list,
// the schedule) in one statement and kept packed: a few bytes a cell, so a list of any size
// stays small. The values are a snapshot; the table is not held open.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tw {

class Database;

class TaskColumns {
public:
    int rowCount() const { return columns_ ? static_cast<int>(starts_.size() / columns_) : 0; }
    int columnCount() const { return columns_; }
    // The stored value of a cell as a cursor reads it: text as QString, whole numbers as
    // qlonglong, NULL as a null QVariant.
    QVariant value(int row, int column) const;

private:
    friend TaskColumns readTaskColumns(Database& db, const QStringList& fields);
    int columns_ = 0;
    QByteArray cells_;        // per cell: a type byte, then its bytes
    QVector<qint32> starts_;  // where each cell begins in cells_, row by row
};

// Reads `fields` (the program's own field names) of every Tasks record in table order.
// Throws StoreError.
TaskColumns readTaskColumns(Database& db, const QStringList& fields);

} // namespace tw
