#pragma once
// SQLite database files and updatable table cursors over them.
//
// A cursor walks a table in its natural order (insertion order, by the integer primary key),
// with its own current record. No statement stays open between calls, so several cursors on
// several connections can be used alternately on one thread without locking each other out.
// Field and table names are matched without regard to case. Every value is bound, never
// pasted into SQL.

#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QHash>
#include <memory>

struct sqlite3;

namespace tw {

class TableCursor;

// The cause of `error` in words for a message: "the disk is full", "the task list is locked by
// another program", ...; for a failure of no known kind, the error's own text.
QString storeFailureCause(const StoreError& error);

// One connection to a database file.
class Database {
public:
    // Opens an existing file read-write. Throws StoreError when it cannot be opened.
    static std::unique_ptr<Database> open(const QString& path);
    // Creates a new database file readable and writable by its owner only and runs `schemaSql`
    // (one or more statements) in it. Throws StoreError when the file exists or creation fails.
    static void create(const QString& path, const QString& schemaSql);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens a cursor on `table` positioned on its first record (or at the end when empty).
    // Throws StoreError when there is no such table or the file is not a valid database.
    std::unique_ptr<TableCursor> openTable(const QString& table);
    // Fails with StoreError unless SQLite's integrity check passes. The quick form skips
    // comparing indexes with their tables.
    enum class Check { Full, Quick };
    void checkIntegrity(Check check = Check::Full);
    // Adds the column `name` with the SQL type and default `declaration` (the program's own
    // text, never a user's) to `table`, keeping every row. Throws StoreError.
    void addColumn(const QString& table, const QString& name, const QString& declaration);
    // Rebuilds every index from its table. Throws StoreError.
    void rebuildIndexes();
    // Copies this database into the new file `target` in compact form (VACUUM INTO) and
    // flushes it to disk. `target` is created with the permission bits `mode` before the first
    // byte is copied, so it is never wider than that. `target` must not exist. Throws
    // StoreError; on failure `target` is removed.
    void compactInto(const QString& target, unsigned mode);
    // True when the file at path() is no longer the one this connection opened: it was
    // replaced (restored from a backup, copied in from another machine, a link pointed
    // elsewhere). A missing file is no replacement: there is nothing else to open.
    bool fileReplaced() const;
    // Closes the connection; cursors opened on it become unusable.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    sqlite3* handle() const;

private:
    Database(sqlite3* db, QString path);
    sqlite3* db_;
    QString path_;
    // The identity of the file opened, by device and inode.
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

// An updatable cursor on one table.
class TableCursor {
public:
    ~TableCursor();
    TableCursor(const TableCursor&) = delete;
    TableCursor& operator=(const TableCursor&) = delete;

    // Moving. Each move first drops a pending edit. moveFirst re-reads the table, so records
    // that another connection committed, added or deleted are seen from there on.
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    bool bof() const;   // before the first record (or the table is empty)
    bool eof() const;   // after the last record (or the table is empty)
    int recordCount() const;  // records in the table now

    // Re-reads the table and moves to the first record.
    void refresh();
    // Like moveFirst, but the walk from there visits only the records that meet `condition`
    // (an SQL expression of the program's own, never a user's text; its ?1, ?2, ... take
    // `values`, bound), in table order. The next moveFirst walks the whole table again.
    void moveFirstWhere(const QString& condition, const QVariantList& values);
    // Re-reads the table and moves to the record whose primary key is `id`; false, standing
    // after the last record, when the table no longer holds it.
    bool moveToId(qint64 id);

    // Reads a field of the current record. Dates come as "yyyy-MM-dd" text, times as
    // "HH:mm:ss" text, so QVariant::toDate()/toTime() read them; NULL is a null QVariant.
    // Throws StoreError when there is no current record, it was deleted, or the field is unknown.
    QVariant value(const QString& field) const;
    bool hasField(const QString& field) const;
    QStringList fieldNames() const;

    // Editing. edit() re-reads the current record and starts changing it; addNew() starts a new
    // record. setValue() assigns in the pending edit (QDate and QTime are stored as text).
    // update() commits; cancelUpdate() drops the edit. After an update of a new record the
    // cursor stays on the record it was on before addNew().
    void edit();
    void addNew();
    void setValue(const QString& field, const QVariant& value);
    void update();
    void cancelUpdate();
    bool isEditing() const { return mode_ != Mode::None; }

    // Deletes the current record; the cursor then stands on no record until it moves.
    void deleteRecord();

    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Primary key of the current record (throws as value() does).
    qint64 currentId() const;

private:
    friend class Database;
    TableCursor(Database* db, QString table);

    enum class Mode { None, Edit, Add };
    void requireOpen() const;
    int columnIndex(const QString& field) const;
    void reloadIds() const;
    void ensureIds() const;
    QVector<QVariant> readRow(qint64 id) const;
    QVariant cachedValue(int column) const;
    void loadColumn(int column) const;
    void forgetRow(qint64 id) const;

    Database* db_;
    QString table_;
    QString keyColumn_;
    QStringList columns_;
    QHash<QString, int> columnByName_;       // as the table spells them
    QHash<QString, int> columnByUpperName_;
    // The records' keys in table order, read on first use after moveFirst(), so that repeated
    // moves to the first record read the table once.
    mutable QVector<qint64> ids_;
    mutable bool idsStale_ = true;
    // The condition of moveFirstWhere, until the next moveFirst; empty = every record.
    QString filter_;
    QVariantList filterValues_;
    int position_ = 0;          // index into ids_; -1 = BOF, ids_.size() = EOF
    bool currentDeleted_ = false;
    // Values read ahead for the records from blockStart_ on, one column at a time and only the
    // columns asked for, so a walk that reads a few fields costs a few queries per block.
    mutable int blockStart_ = -1;
    mutable int blockCount_ = 0;
    mutable QVector<QVector<QVariant>> blockColumns_;  // per column; empty = not read yet
    mutable QVector<bool> blockPresent_;               // false: the record was deleted meanwhile
    QVector<QVariant> editRow_;                        // the record as edit() read it
    Mode mode_ = Mode::None;
    QHash<int, QVariant> pending_;
};

} // namespace tw
