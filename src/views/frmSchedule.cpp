#include "views/frmSchedule.h"

#include "ui_frmSchedule.h"

#include "platform/database.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "store/taskrecord.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QImage>
#include <QPrinter>

#include <algorithm>
#include <array>

namespace tw {

namespace {

constexpr int kTwipsPerPixel = 15;

struct Column {
    const char* header;
    int twips;
};
constexpr std::array<Column, 5> kColumns{{
    {"Task Name", 2115},
    {"Frequency", 1080},
    {"Interval", 840},
    {"Next Date", 1380},
    {"Next Time", 1365},
}};

constexpr const char* kPrintFailed = "Tickwell could not print the schedule on the chosen printer.";

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

frmSchedule::frmSchedule(ProgramState& state, WindowRegistry&) : state_(state), ui(std::make_unique<Ui::frmSchedule>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(size());
    ui->Grid1->horizontalHeader()->hide();
    ui->Grid1->verticalHeader()->hide();
    ui->Grid1->verticalHeader()->setDefaultSectionSize(20);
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
    auto database = Database::open(state_.databasePath());
    auto cursor = database->openTable(QString::fromLatin1(kTasksTable));

    QTableWidget& grid = *ui->Grid1;
    grid.setUpdatesEnabled(false);
    grid.clear();
    grid.setColumnCount(static_cast<int>(kColumns.size()));
    grid.setRowCount(cursor->recordCount() + 3);

    QFont headerFont = grid.font();
    headerFont.setBold(true);
    for (int c = 0; c < grid.columnCount(); ++c) {
        const Column& column = kColumns[static_cast<std::size_t>(c)];
        grid.setColumnWidth(c, column.twips / kTwipsPerPixel);
        QTableWidgetItem* header = cell(QString::fromLatin1(column.header));
        header->setFont(headerFont);
        header->setBackground(grid.palette().button());
        grid.setItem(0, c, header);
    }

    // One walk in table order fills a row per record.
    int row = 1;
    for (cursor->moveFirst(); !cursor->eof() && row < grid.rowCount() - 2; cursor->moveNext(), ++row) {
        grid.setItem(row, 0, cell(cursor->value(QString::fromLatin1(field::TASKNAME)).toString()));
        grid.setItem(row, 1, cell(frequencyWord(cursor->value(QString::fromLatin1(field::FREQ)).toString())));
        grid.setItem(row, 2, cell(cursor->value(QString::fromLatin1(field::INTERVAL)).toString()));
        grid.setItem(row, 3, cell(storedDateText(cursor->value(QString::fromLatin1(field::NEXTDATE)))));
        grid.setItem(row, 4, cell(storedTimeText(cursor->value(QString::fromLatin1(field::NEXTTIME)))));
    }
    grid.setUpdatesEnabled(true);
}

// The window's image is drawn at up to four times its screen resolution, so that its text
// stays sharp on paper, and scaled to the page's width (or height, if that is smaller).
bool frmSchedule::printWindow(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const qreal scale = std::min(page.width() / width(), page.height() / height());
    const qreal detail = std::clamp(scale, 1.0, 4.0);

    QImage image((QSizeF(size()) * detail).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(detail);
    image.fill(Qt::white);
    render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    painter.drawImage(QRectF(0, 0, width() * scale, height() * scale), image);
    return painter.end();
}

void frmSchedule::on_cmdPrint_clicked() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    if (!state_.dialogs().choosePrinter(this, printer))
        return;
    ui::setHourglass();
    const bool printed = printWindow(printer);
    ui::restorePointer();
    if (!printed)
        state_.dialogs().messageBox(this, QString::fromLatin1(kPrintFailed), MbOk + MbIconExclamation);
}

void frmSchedule::on_cmdClose_clicked() { close(); }

} // namespace tw
