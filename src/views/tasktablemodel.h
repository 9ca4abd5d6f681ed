#pragma once
// A read-only model over the Tasks records in table order, for the views that list them (the
// main list, the schedule grid). reload() reads the shown fields of every record in one
// statement into a packed snapshot; a cell's text is made only when a view draws it, so a
// view of any size costs little more than what it shows.

#include "store/taskrows.h"

#include <QAbstractTableModel>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tw {

class TaskTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        const char* field;   // the Tasks field shown
        QString title;       // the column's header
        std::function<QString(const QVariant&)> text;  // the stored value as shown
    };

    explicit TaskTableModel(QVector<Column> columns, QObject* parent = nullptr);
    ~TaskTableModel() override;

    // Reads the table anew from the database file `path`, on a connection of its own that is
    // closed again. Throws StoreError; the model is then empty.
    void reload(const QString& path);
    // Like reload, but only the first `firstRows` records are read at once, so that a view
    // shows them without waiting for a large table; the whole table is read meanwhile on a
    // thread of its own, in one statement, and replaces them as soon as it is in. Throws
    // StoreError for the first read.
    void reloadInBackground(const QString& path, int firstRows);
    // Waits for a read in the background and takes its records. Returns false when that read
    // failed: the model then keeps only the first records, and backgroundReadFailed was sent.
    bool finishLoading();
    // Lists no record.
    void clear();
    // Empty rows shown after the records (the schedule leaves two).
    void setTrailingRows(int rows);

    // Records listed (without the trailing rows).
    int recordCount() const { return values_.rowCount(); }
    // The text of a cell; empty for a trailing row.
    QString text(int row, int column = 0) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The whole table could not be read in the background: the model holds only the first
    // records, so a view that must show every task has to say so.
    void backgroundReadFailed();

private:
    void takeBackgroundRead();
    void stopBackgroundRead();

    QVector<Column> columns_;
    QStringList fields_;
    int trailingRows_ = 0;
    TaskColumns values_;
    // The read in the background: its thread, and what it hands over under the mutex.
    std::thread reader_;
    std::mutex readMutex_;
    std::optional<TaskColumns> readResult_;
    bool backgroundFailed_ = false;
};

} // namespace tw
