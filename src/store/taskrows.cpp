#include "store/taskrows.h"

#include "platform/errors.h"
#include "store/taskrecord.h"

#include <sqlite3.h>

#include <QFile>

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
    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    const qint32 start = starts_[at];
    const qint32 end = at + 1 < starts_.size() ? starts_[at + 1] : static_cast<qint32>(cells_.size());
    const char* bytes = cells_.data() + start + 1;
    const qsizetype size = end - start - 1;
    switch (cells_[static_cast<std::size_t>(start)]) {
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

TaskColumns readTaskColumns(const QString& path, const QStringList& fields, int limit) {
    TaskColumns result;
    QStringList columns;
    for (const QString& f : fields)
        columns << quoted(f);
    if (columns.isEmpty())
        return result;
    QString query = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                        .arg(columns.join(QLatin1Char(',')), quoted(QString::fromLatin1(kTasksTable)));
    if (limit >= 0)
        query += QStringLiteral(" LIMIT %1").arg(limit);
    const QByteArray sql = query.toUtf8();
    // The connection serves this one call on this one thread: no locking of its own, and the
    // file is read through a memory map rather than copied page by page.
    sqlite3* handle = nullptr;
    const struct Close {
        sqlite3*& db;
        ~Close() { sqlite3_close_v2(db); }
    } close{handle};
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        fail(handle);
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_exec(handle, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(handle);
    result.columns_ = static_cast<int>(fields.size());
    result.cells_.reserve(std::size_t{1} << 16);
    result.starts_.reserve(std::size_t{1} << 12);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (result.cells_.size() > static_cast<std::size_t>(std::numeric_limits<qint32>::max() / 2)) {
            sqlite3_finalize(stmt);
            throw StoreError("The task list is too large to show");
        }
        for (int c = 0; c < result.columns_; ++c) {
            result.starts_.push_back(static_cast<qint32>(result.cells_.size()));
            sqlite3_value* value = sqlite3_column_value(stmt, c);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER: {
                const qlonglong n = sqlite3_value_int64(value);
                result.cells_.push_back(Integer);
                result.cells_.append(reinterpret_cast<const char*>(&n), sizeof n);
                break;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_value_double(value);
                result.cells_.push_back(Real);
                result.cells_.append(reinterpret_cast<const char*>(&d), sizeof d);
                break;
            }
            case SQLITE_NULL:
                result.cells_.push_back(Null);
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                result.cells_.push_back(Text);
                result.cells_.append(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
                break;
            }
            }
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(handle);
    result.cells_.shrink_to_fit();
    result.starts_.shrink_to_fit();
    return result;
}

} // namespace tw
