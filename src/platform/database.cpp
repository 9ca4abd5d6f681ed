#include "platform/database.h"

#include "platform/files.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int kBlockRows = 1024;
constexpr int kBusyTimeoutMs = 5000;

// The kind of failure behind an SQLite result code.
StoreFailure failureOf(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFailure::Locked;
    case SQLITE_FULL:
        return StoreFailure::DiskFull;
    case SQLITE_READONLY:
        return StoreFailure::ReadOnly;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return StoreFailure::Damaged;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreFailure::Unreadable;
    case SQLITE_IOERR:
        return code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ ? StoreFailure::Unreadable
                                                                         : StoreFailure::Other;
    default:
        return StoreFailure::Other;
    }
}

// SQLite's message for the last failure on `db`, with the system's reason when the failure
// came from the file system ("disk I/O error (File too large)").
QString detailOf(sqlite3* db) {
    if (!db)
        return QStringLiteral("no connection");
    QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    const int systemError = sqlite3_system_errno(db);
    if ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) && systemError != 0)
        detail += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
    return detail;
}

StoreFailure failureOf(sqlite3* db) {
    if (!db)
        return StoreFailure::Other;
    const int systemError = sqlite3_system_errno(db);
    if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT))
        return StoreFailure::DiskFull;
    return failureOf(sqlite3_extended_errcode(db));
}

// A file that could not be created, with the system's reason `error`.
StoreError fileCreationError(const QString& what, int error) {
    const StoreFailure kind = error == ENOSPC || error == EDQUOT ? StoreFailure::DiskFull : StoreFailure::Other;
    return StoreError(kind, (what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

[[noreturn]] void fail(sqlite3* db, const QString& what) {
    throw StoreError(failureOf(db), (what + QStringLiteral(": ") + detailOf(db)).toStdString());
}

// A prepared statement that is finalised when it goes out of scope, so no statement (and no
// lock) outlives the call that used it.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
            fail(db, QStringLiteral("Cannot prepare statement"));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value) {
        int rc = SQLITE_OK;
        if (value.isNull() || !value.isValid()) {
            rc = sqlite3_bind_null(stmt_, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, index, value.toDouble());
                break;
            case QMetaType::QDate: {
                // A date without a four-digit year has no stored form; it is never written empty.
                const QDate date = value.toDate();
                if (date.isValid() && (date.year() < 1 || date.year() > 9999))
                    throw StoreError(QStringLiteral("The date %1 cannot be stored").arg(date.toString()).toStdString());
                rc = date.isValid() ? bindText(index, date.toString(Qt::ISODate)) : sqlite3_bind_null(stmt_, index);
                break;
            }
            case QMetaType::QTime:
                rc = bindText(index, value.toTime().toString(QStringLiteral("HH:mm:ss")));
                break;
            case QMetaType::QDateTime:
                rc = bindText(index, value.toDateTime().toString(Qt::ISODate));
                break;
            default:
                rc = bindText(index, value.toString());
                break;
            }
        }
        if (rc != SQLITE_OK)
            fail(db_, QStringLiteral("Cannot bind value"));
    }

    // Steps once: true while a row is available.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(db_, QStringLiteral("Database error"));
    }

    int columnCount() const { return sqlite3_column_count(stmt_); }

    QVariant column(int i) const {
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_NULL:
            return QVariant();
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i)));
        }
        }
    }
    qint64 integer(int i) const { return sqlite3_column_int64(stmt_, i); }
    QString text(int i) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return QString::fromUtf8(t, sqlite3_column_bytes(stmt_, i));
    }

private:
    int bindText(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Identifiers are never taken from a record or a dialog; they come from the schema itself and
// are quoted so that any stored column name stays one name.
QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void execute(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        throw StoreError(failureOf(db), detailOf(db).toStdString());
    }
}

sqlite3* openConnection(const QString& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString message =
            QStringLiteral("Cannot open database %1: %2").arg(path, db ? detailOf(db) : QStringLiteral("out of memory"));
        const StoreFailure kind = failureOf(db);
        sqlite3_close(db);
        throw StoreError(kind, message.toStdString());
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

} // namespace

QString storeFailureCause(const StoreError& error) {
    switch (error.kind()) {
    case StoreFailure::Locked:
        return QStringLiteral("the task list is locked by another program");
    case StoreFailure::DiskFull:
        return QStringLiteral("the disk is full");
    case StoreFailure::ReadOnly:
        return QStringLiteral("the task list's file may not be written");
    case StoreFailure::Damaged:
        return QStringLiteral("the task list's file is damaged or is not a task list");
    case StoreFailure::Unreadable:
        return QStringLiteral("the task list's file cannot be read");
    case StoreFailure::Missing:
        return QStringLiteral("the task list's file is missing");
    case StoreFailure::Other:
        break;
    }
    return QString::fromUtf8(error.what());
}

// ---------------------------------------------------------------------------------------------
// Database

namespace {

// The device and inode of the file at `path` (a link followed); false when it cannot be read.
bool fileIdentity(const QString& path, unsigned long long& device, unsigned long long& inode) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = static_cast<unsigned long long>(st.st_dev);
    inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

} // namespace

Database::Database(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {
    fileIdentity(path_, device_, inode_);
}

bool Database::fileReplaced() const {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    return fileIdentity(path_, device, inode) && (device != device_ || inode != inode_);
}

Database::~Database() { close(); }

std::unique_ptr<Database> Database::open(const QString& path) {
    if (!QFile::exists(path))
        throw StoreError(StoreFailure::Missing, QStringLiteral("Database %1 does not exist").arg(path).toStdString());
    sqlite3* db = openConnection(path, SQLITE_OPEN_READWRITE);
    auto database = std::unique_ptr<Database>(new Database(db, path));
    // Reading the schema makes a file that is not a database fail here rather than later.
    Statement probe(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    probe.step();
    return database;
}

void Database::create(const QString& path, const QString& schemaSql) {
    const QByteArray name = QFile::encodeName(path);
    // Create the file ourselves so that it is private to its owner from the first byte.
    const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw fileCreationError(QStringLiteral("Cannot create database %1").arg(path), errno);
    ::close(fd);
    sqlite3* db = nullptr;
    try {
        db = openConnection(path, SQLITE_OPEN_READWRITE);
        execute(db, QStringLiteral("BEGIN; ") + schemaSql + QStringLiteral("; COMMIT;"));
        sqlite3_close(db);
    } catch (...) {
        sqlite3_close(db);
        QFile::remove(path);
        throw;
    }
}

std::unique_ptr<TableCursor> Database::openTable(const QString& table) {
    if (!db_)
        throw StoreError("The database is closed");
    // Find the table's own spelling: table names match without regard to case.
    Statement find(db_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    find.bind(1, table);
    if (!find.step())
        throw StoreError(StoreFailure::Damaged, QStringLiteral("There is no table %1").arg(table).toStdString());
    auto cursor = std::unique_ptr<TableCursor>(new TableCursor(this, find.text(0)));
    cursor->moveFirst();
    return cursor;
}

void Database::checkIntegrity(Check kind) {
    Statement check(db_, kind == Check::Full ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"));
    if (!check.step() || check.text(0) != QLatin1String("ok"))
        throw StoreError(StoreFailure::Damaged, QStringLiteral("Database %1 is damaged").arg(path_).toStdString());
}

void Database::addColumn(const QString& table, const QString& name, const QString& declaration) {
    if (!db_)
        throw StoreError("The database is closed");
    execute(db_, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(table), quoted(name), declaration));
}

void Database::rebuildIndexes() { execute(db_, QStringLiteral("REINDEX")); }

void Database::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

sqlite3* Database::handle() const { return db_; }

void Database::compactInto(const QString& target, unsigned mode) {
    if (!db_)
        throw StoreError("The database is closed");
    const QByteArray name = QFile::encodeName(target);
    // VACUUM INTO accepts an empty file: create it first, with its final permissions.
    const int created = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (created < 0)
        throw fileCreationError(QStringLiteral("Cannot create %1").arg(target), errno);
    const bool narrowed = ::fchmod(created, static_cast<mode_t>(mode & 0777)) == 0;
    ::close(created);
    try {
        if (!narrowed)
            throw StoreError("Cannot set the compacted database's permissions");
        {
            Statement vacuum(db_, QStringLiteral("VACUUM INTO ?1"));
            vacuum.bind(1, target);
            vacuum.step();
        }
        // Make the copy durable before anyone renames it into place.
        if (!files::syncFile(target))
            throw StoreError("Cannot flush the compacted database");
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// TableCursor

TableCursor::TableCursor(Database* db, QString table) : db_(db), table_(std::move(table)) {
    Statement info(db_->handle(), QStringLiteral("SELECT name, pk, type FROM pragma_table_info(?1)"));
    info.bind(1, table_);
    while (info.step()) {
        const QString name = info.text(0);
        columnByName_.insert(name, static_cast<int>(columns_.size()));
        columnByUpperName_.insert(name.toUpper(), static_cast<int>(columns_.size()));
        columns_ << name;
        if (info.integer(1) == 1 && info.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            keyColumn_ = name;
    }
    if (columns_.isEmpty())
        throw StoreError(QStringLiteral("Table %1 has no columns").arg(table_).toStdString());
    if (keyColumn_.isEmpty())
        keyColumn_ = QStringLiteral("rowid");
}

TableCursor::~TableCursor() = default;

void TableCursor::requireOpen() const {
    if (!db_ || !db_->isOpen())
        throw StoreError("The table is closed");
}

void TableCursor::reloadIds() const {
    requireOpen();
    const QString where = filter_.isEmpty() ? QString() : QStringLiteral(" WHERE (") + filter_ + QLatin1Char(')');
    // A narrowed walk sorts what an index found rather than walk the table in key order.
    const QString order = filter_.isEmpty() ? QStringLiteral("%1") : QStringLiteral("+%1");
    Statement ids(db_->handle(), QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                     .arg(quoted(keyColumn_), quoted(table_), where, order.arg(quoted(keyColumn_))));
    for (int i = 0; i < filterValues_.size(); ++i)
        ids.bind(i + 1, filterValues_[i]);
    ids_.clear();
    while (ids.step())
        ids_.push_back(ids.integer(0));
    blockStart_ = -1;
    idsStale_ = false;
}

void TableCursor::ensureIds() const {
    if (idsStale_ && db_ && db_->isOpen())
        reloadIds();
}

void TableCursor::moveFirst() {
    requireOpen();
    cancelUpdate();
    filter_.clear();
    filterValues_.clear();
    idsStale_ = true;
    blockStart_ = -1;
    position_ = 0;
    currentDeleted_ = false;
}

void TableCursor::moveNext() {
    requireOpen();
    cancelUpdate();
    ensureIds();
    if (currentDeleted_) {
        // The deleted record's successor already moved into its place.
        currentDeleted_ = false;
        return;
    }
    if (position_ < ids_.size())
        ++position_;
}

void TableCursor::movePrevious() {
    requireOpen();
    cancelUpdate();
    ensureIds();
    currentDeleted_ = false;
    if (position_ >= 0)
        --position_;
}

void TableCursor::moveLast() {
    cancelUpdate();
    reloadIds();
    position_ = static_cast<int>(ids_.size()) - 1;
    if (ids_.isEmpty())
        position_ = 0;
    currentDeleted_ = false;
}

bool TableCursor::bof() const {
    ensureIds();
    return ids_.isEmpty() || position_ < 0;
}

bool TableCursor::eof() const {
    ensureIds();
    return ids_.isEmpty() || position_ >= ids_.size();
}

int TableCursor::recordCount() const {
    requireOpen();
    Statement count(db_->handle(), QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table_)));
    count.step();
    return static_cast<int>(count.integer(0));
}

void TableCursor::refresh() { moveFirst(); }

void TableCursor::moveFirstWhere(const QString& condition, const QVariantList& values) {
    moveFirst();
    filter_ = condition;
    filterValues_ = values;
}

bool TableCursor::moveToId(qint64 id) {
    moveFirst();
    ensureIds();
    const qsizetype at = ids_.indexOf(id);
    position_ = at < 0 ? static_cast<int>(ids_.size()) : static_cast<int>(at);
    return at >= 0;
}

int TableCursor::columnIndex(const QString& field) const {
    // Most callers spell the field as the table does; only other spellings pay for upper-casing.
    const auto exact = columnByName_.constFind(field);
    if (exact != columnByName_.constEnd())
        return exact.value();
    const auto it = columnByUpperName_.constFind(field.toUpper());
    if (it == columnByUpperName_.constEnd())
        throw StoreError(QStringLiteral("Unknown field %1").arg(field).toStdString());
    return it.value();
}

bool TableCursor::hasField(const QString& field) const { return columnByUpperName_.contains(field.toUpper()); }

QStringList TableCursor::fieldNames() const { return columns_; }

qint64 TableCursor::currentId() const {
    requireOpen();
    if (currentDeleted_ || bof() || eof())
        throw StoreError("No current record");
    return ids_[position_];
}

QVector<QVariant> TableCursor::readRow(qint64 id) const {
    Statement row(db_->handle(), QStringLiteral("SELECT * FROM %1 WHERE %2 = ?1").arg(quoted(table_), quoted(keyColumn_)));
    row.bind(1, id);
    if (!row.step())
        throw StoreError("The record was deleted");
    QVector<QVariant> values(row.columnCount());
    for (int i = 0; i < values.size(); ++i)
        values[i] = row.column(i);
    return values;
}

void TableCursor::forgetRow(qint64 id) const {
    if (blockStart_ < 0)
        return;
    for (int i = 0; i < blockCount_; ++i) {
        if (ids_[blockStart_ + i] == id) {
            // Drop the block rather than patch it: the next read fetches what is stored.
            blockStart_ = -1;
            return;
        }
    }
}

// Reads `column` for every record of the current block in one statement.
void TableCursor::loadColumn(int column) const {
    const qint64 firstId = ids_[blockStart_];
    const qint64 lastId = ids_[blockStart_ + blockCount_ - 1];
    Statement read(db_->handle(), QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 BETWEEN ?1 AND ?2 ORDER BY %1")
                                      .arg(quoted(keyColumn_), quoted(columns_[column]), quoted(table_)));
    read.bind(1, firstId);
    read.bind(2, lastId);
    QVector<QVariant> values(blockCount_);
    QVector<bool> seen(blockCount_, false);
    int i = 0;
    while (read.step()) {
        const qint64 id = read.integer(0);
        while (i < blockCount_ && ids_[blockStart_ + i] < id)
            ++i;
        if (i < blockCount_ && ids_[blockStart_ + i] == id) {
            values[i] = read.column(1);
            seen[i] = true;
        }
    }
    for (int k = 0; k < blockCount_; ++k)
        blockPresent_[k] = blockPresent_[k] && seen[k];
    blockColumns_[column] = std::move(values);
}

QVariant TableCursor::cachedValue(int column) const {
    currentId();  // throws without a current record
    if (blockStart_ < 0 || position_ < blockStart_ || position_ >= blockStart_ + blockCount_) {
        blockStart_ = position_;
        blockCount_ = std::min(static_cast<int>(ids_.size()) - position_, kBlockRows);
        blockColumns_ = QVector<QVector<QVariant>>(columns_.size());
        blockPresent_ = QVector<bool>(blockCount_, true);
    }
    if (blockColumns_[column].isEmpty())
        loadColumn(column);
    const int offset = position_ - blockStart_;
    if (!blockPresent_[offset])
        throw StoreError("The record was deleted");
    return blockColumns_[column][offset];
}

QVariant TableCursor::value(const QString& field) const {
    const int index = columnIndex(field);
    if (mode_ != Mode::None) {
        const auto pending = pending_.constFind(index);
        if (pending != pending_.constEnd())
            return pending.value();
        if (mode_ == Mode::Add)
            return QVariant();
        return editRow_.value(index);
    }
    return cachedValue(index);
}

void TableCursor::edit() {
    const qint64 id = currentId();
    // Start from the record as it is stored now, not as this cursor last saw it.
    editRow_ = readRow(id);
    pending_.clear();
    mode_ = Mode::Edit;
}

void TableCursor::addNew() {
    requireOpen();
    pending_.clear();
    mode_ = Mode::Add;
}

void TableCursor::setValue(const QString& field, const QVariant& value) {
    if (mode_ == Mode::None)
        throw StoreError("The record is not being edited");
    pending_.insert(columnIndex(field), value);
}

void TableCursor::cancelUpdate() {
    pending_.clear();
    editRow_.clear();
    mode_ = Mode::None;
}

void TableCursor::update() {
    requireOpen();
    if (mode_ == Mode::None)
        throw StoreError("The record is not being edited");
    const QList<int> changed = pending_.keys();
    if (mode_ == Mode::Add) {
        QStringList names, marks;
        for (int i = 0; i < changed.size(); ++i) {
            names << quoted(columns_[changed[i]]);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        const QString sql = changed.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table_))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoted(table_), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        Statement insert(db_->handle(), sql);
        for (int i = 0; i < changed.size(); ++i)
            insert.bind(i + 1, pending_.value(changed[i]));
        insert.step();
        // A cursor that reads its keys afresh finds the new record then.
        if (!idsStale_)
            ids_.push_back(sqlite3_last_insert_rowid(db_->handle()));
    } else {
        const qint64 id = currentId();
        if (!changed.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < changed.size(); ++i)
                sets << QStringLiteral("%1 = ?%2").arg(quoted(columns_[changed[i]])).arg(i + 1);
            Statement write(db_->handle(), QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                                               .arg(quoted(table_), sets.join(QLatin1Char(',')), quoted(keyColumn_))
                                               .arg(changed.size() + 1));
            for (int i = 0; i < changed.size(); ++i)
                write.bind(i + 1, pending_.value(changed[i]));
            write.bind(static_cast<int>(changed.size()) + 1, id);
            write.step();
            if (sqlite3_changes(db_->handle()) == 0)
                throw StoreError("The record was deleted");
        }
        forgetRow(id);
    }
    cancelUpdate();
}

void TableCursor::deleteRecord() {
    const qint64 id = currentId();
    cancelUpdate();
    Statement remove(db_->handle(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(quoted(table_), quoted(keyColumn_)));
    remove.bind(1, id);
    remove.step();
    if (sqlite3_changes(db_->handle()) == 0)
        throw StoreError("The record was already deleted");
    ids_.removeAt(position_);
    blockStart_ = -1;
    currentDeleted_ = true;
}

void TableCursor::close() {
    cancelUpdate();
    ids_.clear();
    blockStart_ = -1;
    db_ = nullptr;
}

} // namespace tw
