#include "store/taskrows.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "store/taskrecord.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace tw {

namespace {

enum CellType : char { Null = 'n', Integer = 'i', Real = 'r', Text = 't' };

QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

[[noreturn]] void fail(sqlite3* db) {
    throw StoreError(std::string("Cannot read the task list: ") + (db ? sqlite3_errmsg(db) : "no connection"));
}

} // namespace

QVariant TaskColumns::value(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return QVariant();
    const qsizetype at = static_cast<qsizetype>(row) * columns_ + column;
    const qint32 start = starts_[at];
    const qint32 end = at + 1 < starts_.size() ? starts_[at + 1] : static_cast<qint32>(cells_.size());
    const char* bytes = cells_.constData() + start + 1;
    const qsizetype size = end - start - 1;
    switch (cells_[start]) {
    case Integer: {
        qlonglong n = 0;
        std::memcpy(&n, bytes, sizeof n);
        return QVariant(n);
    }
    case Real: {
        double d = 0;
        std::memcpy(&d, bytes, sizeof d);
        return QVariant(d);
    }
    case Text:
        return QVariant(QString::fromUtf8(bytes, size));
    default:
        return QVariant();
    }
}

TaskColumns readTaskColumns(Database& db, const QStringList& fields) {
    TaskColumns result;
    if (fields.isEmpty())
        return result;
    QStringList columns;
    for (const QString& f : fields)
        columns << quoted(f);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                               .arg(columns.join(QLatin1Char(',')), quoted(QString::fromLatin1(kTasksTable)))
                               .toUtf8();
    sqlite3* handle = db.handle();
    sqlite3_stmt* stmt = nullptr;
    if (!handle || sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(handle);
    result.columns_ = static_cast<int>(fields.size());
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < result.columns_; ++c) {
            if (result.cells_.size() > std::numeric_limits<qint32>::max() - 1024) {
                sqlite3_finalize(stmt);
                throw StoreError("The task list is too large to show");
            }
            result.starts_.push_back(static_cast<qint32>(result.cells_.size()));
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: {
                const qlonglong n = sqlite3_column_int64(stmt, c);
                result.cells_.append(Integer);
                result.cells_.append(reinterpret_cast<const char*>(&n), sizeof n);
                break;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(stmt, c);
                result.cells_.append(Real);
                result.cells_.append(reinterpret_cast<const char*>(&d), sizeof d);
                break;
            }
            case SQLITE_NULL:
                result.cells_.append(Null);
                break;
            default:
                result.cells_.append(Text);
                result.cells_.append(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(handle);
    result.cells_.squeeze();
    result.starts_.squeeze();
    return result;
}

} // namespace tw
