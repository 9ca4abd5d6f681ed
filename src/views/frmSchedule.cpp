#include "views/frmSchedule.h"

#include "ui_frmSchedule.h"

#include "platform/database.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "views/tasktablemodel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <array>

namespace tw {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kTrailingRows = 2;
// Rows read before the window shows: more than it has room for; the rest follow at once.
constexpr int kFirstRows = 100;

struct Column {
    const char* field;
    const char* header;
    int twips;
};
constexpr std::array<Column, 5> kColumns{{
    {field::TASKNAME, "Task Name", 2115},
    {field::FREQ, "Frequency", 1080},
    {field::INTERVAL, "Interval", 840},
    {field::NEXTDATE, "Next Date", 1380},
    {field::NEXTTIME, "Next Time", 1365},
}};

constexpr const char* kPrintFailed = "Tickwell could not print the schedule on the chosen printer.";

// Columns 0, 2, 3 and 4 show the stored value as text, column 1 the frequency's words.
QVector<TaskTableModel::Column> gridColumns() {
    QVector<TaskTableModel::Column> columns;
    for (const Column& c : kColumns) {
        std::function<QString(const QVariant&)> text = [](const QVariant& v) { return v.toString(); };
        if (c.field == field::FREQ)
            text = [](const QVariant& v) { return frmSchedule::frequencyWord(v.toString()); };
        else if (c.field == field::NEXTDATE)
            text = [](const QVariant& v) { return storedDateText(v); };
        else if (c.field == field::NEXTTIME)
            text = [](const QVariant& v) { return storedTimeText(v); };
        columns.push_back({c.field, QString::fromLatin1(c.header), std::move(text)});
    }
    return columns;
}

} // namespace

frmSchedule::frmSchedule(ProgramState& state, WindowRegistry&)
    : state_(state), ui(std::make_unique<Ui::frmSchedule>()), tasks_(new TaskTableModel(gridColumns(), this)) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(size());
    ui->Grid1->setModel(tasks_);
    // The headings stand above the rows as the grid's real header, drawn as before: bold on
    // the button colour, fixed in place (the schedule is in table order and is not sorted).
    QHeaderView* header = ui->Grid1->horizontalHeader();
    QFont headerFont = ui->Grid1->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    ui->Grid1->verticalHeader()->hide();
    ui->Grid1->verticalHeader()->setDefaultSectionSize(20);
    ui->Grid1->setSortingEnabled(false);
    ui->Grid1->installEventFilter(this);
    // A schedule that silently lacks tasks is wrong: when the rest of the table cannot be
    // read, the user is told and the view closes.
    connect(tasks_, &TaskTableModel::backgroundReadFailed, this, [this] {
        state_.dialogs().messageBox(this, QString::fromLatin1(kReadFailed), MbOk + MbIconExclamation);
        close();
    });
    FillSchedule();
    ui::centre(this);
}

frmSchedule::~frmSchedule() = default;

QString frmSchedule::frequencyWord(const QString& code) {
    static const std::array<std::pair<const char*, const char*>, 11> words{{
        {freq::Once, "Once"},
        {freq::Minutes, "Minutes"},
        {freq::Hourly, "Hourly"},
        {freq::Daily, "Daily"},
        {freq::Weekly, "Weekly"},
        {freq::Weekdays, "Week Days"},
        {freq::Weekends, "Week Ends"},
        {freq::BiWeekly, "Bi-Weekly"},
        {freq::Monthly, "Monthly"},
        {freq::Quarterly, "Quarterly"},
        {freq::Yearly, "Yearly"},
    }};
    for (const auto& [stored, word] : words)
        if (code == QLatin1String(stored))
            return QString::fromLatin1(word);
    return QString();
}

void frmSchedule::FillSchedule() {
    tasks_->setTrailingRows(kTrailingRows);
    tasks_->reloadInBackground(state_.databasePath(), kFirstRows);
    for (int c = 0; c < static_cast<int>(kColumns.size()); ++c)
        ui->Grid1->setColumnWidth(c, kColumns[static_cast<std::size_t>(c)].twips / kTwipsPerPixel);
}

// The page holds the title, then the headings and as many rows as fit below them, the columns
// in the grid's proportions across the page's width. Texts too wide for their column are cut
// with an ellipsis.
bool frmSchedule::printSchedule(QPrinter& printer) {
    if (!tasks_->finishLoading())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF area(0, 0, printer.width(), printer.height());

    QFont titleFont = ui->Label1->font();
    titleFont.setPointSizeF(14);
    QFont bodyFont = font();
    bodyFont.setPointSizeF(10);
    QFont headFont = bodyFont;
    headFont.setBold(true);
    const qreal titleHeight = QFontMetricsF(titleFont, &printer).height() * 1.6;
    const qreal rowHeight = QFontMetricsF(bodyFont, &printer).height() * 1.4;
    const qreal padding = QFontMetricsF(bodyFont, &printer).averageCharWidth() / 2;

    int totalTwips = 0;
    for (const Column& c : kColumns)
        totalTwips += c.twips;
    QVector<QRectF> cells;  // column spans across the page
    qreal x = area.left();
    for (const Column& c : kColumns) {
        const qreal w = area.width() * c.twips / totalTwips;
        cells.push_back(QRectF(x, 0, w, rowHeight));
        x += w;
    }

    const int rows = tasks_->recordCount();
    const int perPage = std::max(1, static_cast<int>((area.height() - titleHeight - rowHeight) / rowHeight));
    const QPen rule(Qt::gray, 0);
    for (int first = 0; first == 0 || first < rows; first += perPage) {
        if (first > 0 && !printer.newPage())
            return false;
        qreal y = area.top();
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y, area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
        y += titleHeight;

        painter.setFont(headFont);
        painter.fillRect(QRectF(area.left(), y, area.width(), rowHeight), QColor(225, 225, 225));
        for (int c = 0; c < cells.size(); ++c) {
            const QRectF cell = cells[c].translated(0, y).adjusted(padding, 0, -padding, 0);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(QString::fromLatin1(kColumns[static_cast<std::size_t>(c)].header),
                                                              Qt::ElideRight, static_cast<int>(cell.width())));
        }
        y += rowHeight;

        painter.setFont(bodyFont);
        const int last = std::min(rows, first + perPage);
        for (int row = first; row < last; ++row) {
            for (int c = 0; c < cells.size(); ++c) {
                const QRectF cell = cells[c].translated(0, y).adjusted(padding, 0, -padding, 0);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                                 painter.fontMetrics().elidedText(tasks_->text(row, c), Qt::ElideRight,
                                                                  static_cast<int>(cell.width())));
            }
            y += rowHeight;
            painter.setPen(rule);
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            painter.setPen(Qt::black);
        }
    }
    return painter.end();
}

// The grid is one stop in the Tab order: Ctrl+Tab, which a grid would otherwise keep for
// itself, leaves it as Tab does.
bool frmSchedule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Grid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSchedule::on_cmdPrint_clicked() {
    if (!tasks_->finishLoading())
        return;  // told already; the view is closing
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    if (!state_.dialogs().choosePrinter(this, printer))
        return;
    ui::setHourglass();
    const bool printed = printSchedule(printer);
    ui::restorePointer();
    if (!printed)
        state_.dialogs().messageBox(this, QString::fromLatin1(kPrintFailed), MbOk + MbIconExclamation);
}

void frmSchedule::on_cmdClose_clicked() { close(); }

} // namespace tw
