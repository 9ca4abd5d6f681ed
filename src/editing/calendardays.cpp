#include "editing/calendardays.h"

#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPointer>
#include <QTableView>

namespace tw {

namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QCalendarWidget* calendarOf(const QTableView* view) {
    for (QObject* up = view->parent(); up; up = up->parent())
        if (auto* calendar = qobject_cast<QCalendarWidget*>(up))
            return calendar;
    return nullptr;
}

// Where the days sit in the view's model: a row of weekday titles first unless the calendar
// hides them, a column of week numbers first unless it hides those.
int firstDayRow(const QCalendarWidget* c) { return c->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1; }
int firstDayColumn(const QCalendarWidget* c) { return c->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1; }

// The date a cell of the model shows: its day number in the month shown, or in the month
// before (the first week's high numbers) or after (the last weeks' low numbers).
QDate dateOfCell(const QCalendarWidget* calendar, const QModelIndex& index) {
    const int week = index.row() - firstDayRow(calendar);
    if (week < 0 || index.column() < firstDayColumn(calendar))
        return QDate();
    const int day = index.data(Qt::DisplayRole).toInt();
    QDate month(calendar->yearShown(), calendar->monthShown(), 1);
    if (week == 0 && day > 20)
        month = month.addMonths(-1);
    else if (week >= 4 && day < 15)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
}

class DayGrid;

// One cell of the model, by its row and column.
class DayCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    DayCell(QTableView* view, int row, int column) : view_(view), row_(row), column_(column) {}

    bool isValid() const override { return view_ && calendarOf(view_); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return isTitle() ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return QString();
        const QCalendarWidget* calendar = calendarOf(view_);
        if (isTitle()) {
            const int dayOfWeek = (calendar->firstDayOfWeek() - 1 + column_ - firstDayColumn(calendar)) % 7 + 1;
            return column_ < firstDayColumn(calendar) ? QString() : english().dayName(dayOfWeek, QLocale::LongFormat);
        }
        const QDate date = dateOfCell(calendar, index());
        if (!date.isValid())
            return index().data(Qt::DisplayRole).toString();  // a week number
        return english().toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
    }

    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect cell = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool day = !isTitle() && dateOfCell(calendarOf(view_), index()).isValid();
        s.focusable = day;
        s.selectable = day;
        s.selected = day && isSelected();
        s.focused = day && view_->hasFocus() && view_->currentIndex() == index();
        s.invisible = !view_->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override {
        return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QModelIndex index() const { return view_->model()->index(row_, column_); }
    bool isTitle() const { return row_ < firstDayRow(calendarOf(view_)); }

    QPointer<QTableView> view_;
    int row_;
    int column_;
};

// The grid: a table whose children are its cells, numbered as the view numbers them when it
// reports the focus (a corner, a header row and a header column first).
class DayGrid : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit DayGrid(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~DayGrid() override {
        for (QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QTableView* view() const { return static_cast<QTableView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
    QAccessibleInterface* child(int index) const override {
        const int row = index / (columnCount() + 1) - 1;
        const int column = index % (columnCount() + 1) - 1;
        if (row < 0 || column < 0)
            return nullptr;  // the view's own headers, which the calendar hides
        return cellAt(row, column);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface())
            return (cell->rowIndex() + 1) * (columnCount() + 1) + cell->columnIndex() + 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        const int key = row * columnCount() + column;
        if (const auto it = cells_.constFind(key); it != cells_.constEnd())
            return QAccessible::accessibleInterface(it.value());
        auto* cell = new DayCell(view(), row, column);
        cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        if (QItemSelectionModel* selection = view()->selectionModel())
            for (const QModelIndex& index : selection->selectedIndexes())
                cells << cellAt(index.row(), index.column());
        return cells;
    }
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // A calendar selects one day; rows and columns are not chosen.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    mutable QHash<int, QAccessible::Id> cells_;
};

QAccessibleInterface* dayGridFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QCalendarView"))
        return nullptr;
    auto* view = qobject_cast<QTableView*>(object);
    return view && calendarOf(view) ? new DayGrid(view) : nullptr;
}

} // namespace

void readCalendarDaysAsDates() {
    static const bool installed = [] {
        QAccessible::installFactory(dayGridFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tw
