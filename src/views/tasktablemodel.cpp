#include "views/tasktablemodel.h"

namespace tw {

TaskTableModel::TaskTableModel(QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
    for (const Column& c : columns_)
        fields_ << QString::fromLatin1(c.field);
}

TaskTableModel::~TaskTableModel() { stopBackgroundRead(); }

// Waits for a read still running and drops what it found.
void TaskTableModel::stopBackgroundRead() {
    if (reader_.joinable())
        reader_.join();
    const std::lock_guard<std::mutex> guard(readMutex_);
    readResult_.reset();
}

void TaskTableModel::reloadInBackground(const QString& path, int firstRows) {
    stopBackgroundRead();
    backgroundFailed_ = false;
    beginResetModel();
    values_ = TaskColumns();
    try {
        values_ = readTaskColumns(path, fields_, firstRows);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
    if (values_.rowCount() < firstRows)
        return;  // that was all of it
    reader_ = std::thread([this, path, fields = fields_] {
        std::optional<TaskColumns> all;
        try {
            all = readTaskColumns(path, fields);
        } catch (const std::exception&) {
            // The view keeps the first records; nothing more can be read now.
        }
        {
            const std::lock_guard<std::mutex> guard(readMutex_);
            readResult_ = std::move(all);
        }
        QMetaObject::invokeMethod(this, &TaskTableModel::takeBackgroundRead, Qt::QueuedConnection);
    });
}

void TaskTableModel::takeBackgroundRead() {
    // Taken once: by finishLoading or by the queued call of the reader, whichever comes first.
    if (!reader_.joinable())
        return;
    reader_.join();
    std::optional<TaskColumns> all;
    {
        const std::lock_guard<std::mutex> guard(readMutex_);
        all.swap(readResult_);
    }
    if (!all) {
        backgroundFailed_ = true;
        emit backgroundReadFailed();
        return;
    }
    beginResetModel();
    values_ = std::move(*all);
    endResetModel();
}

bool TaskTableModel::finishLoading() {
    takeBackgroundRead();
    return !backgroundFailed_;
}

void TaskTableModel::reload(const QString& path) {
    stopBackgroundRead();
    beginResetModel();
    values_ = TaskColumns();
    try {
        values_ = readTaskColumns(path, fields_);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void TaskTableModel::clear() {
    stopBackgroundRead();
    beginResetModel();
    values_ = TaskColumns();
    endResetModel();
}

void TaskTableModel::setTrailingRows(int rows) {
    beginResetModel();
    trailingRows_ = rows;
    endResetModel();
}

int TaskTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : recordCount() + trailingRows_;
}

int TaskTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TaskTableModel::text(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 || column >= columns_.size())
        return QString();
    return columns_[column].text(values_.value(row, column));
}

QVariant TaskTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QVariant();
    return text(index.row(), index.column());
}

QVariant TaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && section >= 0 &&
        section < columns_.size())
        return columns_[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TaskTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only the records can be chosen; the trailing rows are just space.
    if (index.row() >= recordCount())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tw
