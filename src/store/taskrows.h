#pragma once
// The shown fields of every Tasks record, read for the views that list them (the main list,
// the schedule) in one statement and kept packed: a few bytes a cell, so a list of any size
// stays small. The values are a snapshot; the table is not held open.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <string>
#include <vector>

namespace tw {

class TaskColumns {
public:
    int rowCount() const { return columns_ ? static_cast<int>(starts_.size() / static_cast<std::size_t>(columns_)) : 0; }
    int columnCount() const { return columns_; }
    // The stored value of a cell as a cursor reads it: text as QString, whole numbers as
    // qlonglong, NULL as a null QVariant.
    QVariant value(int row, int column) const;

private:
    friend TaskColumns readTaskColumns(const QString& path, const QStringList& fields, int limit);
    int columns_ = 0;
    std::string cells_;           // per cell: a type byte, then its bytes
    std::vector<qint32> starts_;  // where each cell begins in cells_, row by row
};

// Reads `fields` (the program's own field names) of every Tasks record of the database file
// `path` in table order, or of the first `limit` records when it is not negative, on a
// read-only connection of its own. Throws StoreError.
TaskColumns readTaskColumns(const QString& path, const QStringList& fields, int limit = -1);

} // namespace tw
