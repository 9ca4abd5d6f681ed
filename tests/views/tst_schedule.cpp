// The schedule view: its grid, the frequency words, table order, the snapshot and printing.

#include "appfixture.h"
#include "platform/database.h"
#include "store/taskrecord.h"
#include "views/frmSchedule.h"

#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace tw;
using tw::test::AppFixture;
using tw::test::procedure;

namespace {

// The texts of one grid row.
QStringList rowTexts(const QTableWidget& grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid.columnCount(); ++c)
        texts << (grid.item(row, c) ? grid.item(row, c)->text() : QString());
    return texts;
}

const QStringList kHeaders{"Task Name", "Frequency", "Interval", "Next Date", "Next Time"};

struct Schedule {
    AppFixture app;
    std::unique_ptr<frmSchedule> view;

    frmSchedule& open() {
        view = std::make_unique<frmSchedule>(*app.state, *app.windows);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        return *view;
    }
    QTableWidget& grid() { return *view->findChild<QTableWidget*>("Grid1"); }
};

// Runs a poppler tool and returns what it printed; nothing when it could not run or failed.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// The darkness of `area` of a grey image: the sum of 255 - grey over its pixels.
double ink(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

} // namespace

class ScheduleTest : public QObject {
    Q_OBJECT
private slots:
    // The system's short date and long time forms are the US ones under the C locale.
    void initTestCase() {
        qputenv("LC_ALL", "C");
        qputenv("LC_TIME", "C");
    }

    void threeTasksGiveSixRows() {
        Schedule s;
        TaskRecord backup = procedure("Backup", "WE", 2);
        backup.NEXTDATE = QDate(2027, 1, 5);
        backup.NEXTTIME = QTime(9, 5);
        s.app.folder.add(backup);
        s.app.folder.add(procedure("Mail", "WK", 1));
        TaskRecord report = procedure("Report", "MN", 15);
        report.NEXTTIME = QTime(23, 45, 10);
        s.app.folder.add(report);
        frmSchedule& view = s.open();

        QCOMPARE(view.windowTitle(), QStringLiteral("Tickwell - Schedule"));
        QCOMPARE(view.findChild<QLabel*>("Label1")->text(), QStringLiteral("Task Calendar"));
        QCOMPARE(view.findChild<QLabel*>("Label2")->text(),
                 QStringLiteral("The information below displays a schedule of your task agenda."));
        QCOMPARE(view.findChild<QPushButton*>("cmdPrint")->text(), QStringLiteral("Print"));
        QCOMPARE(view.findChild<QPushButton*>("cmdClose")->text(), QStringLiteral("Close"));

        QTableWidget& grid = s.grid();
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(grid.columnCount(), 5);
        QCOMPARE(rowTexts(grid, 0), kHeaders);
        QCOMPARE(rowTexts(grid, 1), (QStringList{"Backup", "Weekly", "2", "1/5/27", "9:05:00 AM"}));
        QCOMPARE(rowTexts(grid, 2), (QStringList{"Mail", "Week Ends", "1", "12/21/26", "10:30:00 AM"}));
        QCOMPARE(rowTexts(grid, 3), (QStringList{"Report", "Minutes", "15", "12/21/26", "11:45:10 PM"}));
        QCOMPARE(rowTexts(grid, 4), QStringList(5, QString()));
        QCOMPARE(rowTexts(grid, 5), QStringList(5, QString()));
        // Twips to pixels at 15 twips per pixel.
        const QList<int> widths{141, 72, 56, 92, 91};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(grid.columnWidth(c), widths[c]);
        QVERIFY(grid.editTriggers() == QAbstractItemView::NoEditTriggers);
    }

    void anEmptyTableGivesTheHeaderAndTwoEmptyRows() {
        Schedule s;
        QCOMPARE(s.open().findChild<QTableWidget*>("Grid1")->rowCount(), 3);
        QCOMPARE(rowTexts(s.grid(), 0), kHeaders);
    }

    void frequencyWords_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("word");
        QTest::newRow("ON") << "ON" << "Once";
        QTest::newRow("MN") << "MN" << "Minutes";
        QTest::newRow("HO") << "HO" << "Hourly";
        QTest::newRow("DA") << "DA" << "Daily";
        QTest::newRow("WE") << "WE" << "Weekly";
        QTest::newRow("WD") << "WD" << "Week Days";
        QTest::newRow("WK") << "WK" << "Week Ends";
        QTest::newRow("BI") << "BI" << "Bi-Weekly";
        QTest::newRow("MO") << "MO" << "Monthly";
        QTest::newRow("QU") << "QU" << "Quarterly";
        QTest::newRow("YE") << "YE" << "Yearly";
        QTest::newRow("unknown") << "XX" << "";
        QTest::newRow("lower case") << "we" << "";
        QTest::newRow("none") << "" << "";
    }
    void frequencyWords() {
        QFETCH(QString, code);
        QFETCH(QString, word);
        Schedule s;
        s.app.folder.add(procedure("Task", code, 3));
        s.open();
        // The other cells of the row are filled whatever the code.
        QCOMPARE(rowTexts(s.grid(), 1), (QStringList{"Task", word, "3", "12/21/26", "10:30:00 AM"}));
    }

    void storedValuesThatAreNoDatesShowAsStored() {
        Schedule s;
        s.app.folder.add(procedure("Odd"));
        {
            auto db = Database::open(s.app.folder.databasePath());
            auto tasks = db->openTable(QString::fromLatin1(kTasksTable));
            tasks->edit();
            tasks->setValue(QString::fromLatin1(field::NEXTDATE), QStringLiteral("someday"));
            tasks->setValue(QString::fromLatin1(field::NEXTTIME), QVariant());
            tasks->setValue(QString::fromLatin1(field::INTERVAL), QVariant());
            tasks->update();
        }
        s.open();
        QCOMPARE(rowTexts(s.grid(), 1), (QStringList{"Odd", "Daily", "", "someday", ""}));
    }

    void duplicateNamesAppearInTableOrder() {
        Schedule s;
        s.app.folder.add(procedure("Mail", "DA"));
        s.app.folder.add(procedure("Backup", "HO"));
        s.app.folder.add(procedure("Mail", "YE"));
        s.open();
        QCOMPARE(s.grid().rowCount(), 6);
        QCOMPARE(rowTexts(s.grid(), 1).mid(0, 2), (QStringList{"Mail", "Daily"}));
        QCOMPARE(rowTexts(s.grid(), 2).mid(0, 2), (QStringList{"Backup", "Hourly"}));
        QCOMPARE(rowTexts(s.grid(), 3).mid(0, 2), (QStringList{"Mail", "Yearly"}));
    }

    void theViewIsASnapshot() {
        Schedule s;
        s.app.folder.add(procedure("Backup"));
        s.open().show();
        {
            auto db = Database::open(s.app.folder.databasePath());
            auto tasks = db->openTable(QString::fromLatin1(kTasksTable));
            tasks->edit();
            tasks->setValue(QString::fromLatin1(field::NEXTDATE), QDate(2027, 3, 1));
            tasks->update();
            addTaskRecord(*tasks, procedure("Mail"));
        }
        QTest::qWait(20);
        QCOMPARE(s.grid().rowCount(), 4);
        QCOMPARE(s.grid().item(1, 3)->text(), QStringLiteral("12/21/26"));
        s.open();
        QCOMPARE(s.grid().rowCount(), 5);
        QCOMPARE(s.grid().item(1, 3)->text(), QStringLiteral("3/1/27"));
    }

    void closeDestroysTheWindow() {
        AppFixture app;
        QPointer<frmSchedule> view = &app.windows->get<frmSchedule>();
        view->show();
        QTest::mouseClick(view->findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
        QTRY_VERIFY(view.isNull());
    }

    // The printed page is the window's image as one page: rendered from the PDF, it spans the
    // page and its grid holds what the grid on screen holds.
    void printingToPdfHoldsTheGrid() {
        Schedule s;
        s.app.folder.add(procedure("Nightly Backup", "WE", 24));
        s.app.folder.add(procedure("Weekend Report", "WK", 108));
        s.app.folder.add(procedure("Quarterly Accounts", "QU", 365));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("schedule.pdf"));
        s.app.dialogs.printerChoice = [&pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        s.open().show();
        QTest::mouseClick(s.view->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        QCOMPARE(s.app.dialogs.printDialogs, 1);
        QVERIFY(s.app.dialogs.messages.isEmpty());

        const QByteArray info = runTool(QStringLiteral("pdfinfo"), {pdf}).value_or("pdfinfo failed");
        QVERIFY2(QRegularExpression(QStringLiteral("\\nPages: +1\\n")).match(QString::fromLatin1(info)).hasMatch(),
                 info.constData());
        QVERIFY(runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                                      QStringLiteral("-singlefile"), pdf, out.filePath(QStringLiteral("page"))}));
        const QImage page = QImage(out.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!page.isNull());

        // Where the window's picture lies on the page: everything that is not paper white.
        QRect drawn;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 250)
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY2(drawn.width() > page.width() * 8 / 10, "the picture does not span the page");
        const qreal scale = qreal(drawn.width()) / s.view->width();
        QVERIFY(qAbs(drawn.height() - s.view->height() * scale) <= 2);

        // Cell by cell, the page carries as much ink as the cell on screen: the task rows hold
        // their texts, the two empty rows hold none.
        const QImage screen = s.view->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        QTableWidget& grid = s.grid();
        for (int row = 1; row < grid.rowCount(); ++row) {
            for (int column = 0; column < grid.columnCount(); ++column) {
                const QRect cell = grid.visualRect(grid.model()->index(row, column)).adjusted(2, 2, -2, -2);
                const QRect inWindow(grid.viewport()->mapTo(s.view.get(), cell.topLeft()), cell.size());
                const QRect onPage(drawn.topLeft() + (QPointF(inWindow.topLeft()) * scale).toPoint(),
                                   (QSizeF(inWindow.size()) * scale).toSize());
                const double printed = ink(page, onPage);
                const double shown = ink(screen, inWindow) * scale * scale;
                const QString where = QStringLiteral("row %1, column %2: printed %3, shown %4").arg(row).arg(column).arg(printed).arg(shown);
                // Anti-aliasing and rounding at the cell's edges allow 1% of its area in ink.
                const double edges = 0.01 * 255 * onPage.width() * onPage.height();
                QVERIFY2(qAbs(printed - shown) <= 0.4 * shown + edges, qPrintable(where));
                if (row <= 3)
                    QVERIFY2(printed > 2 * edges, qPrintable(where));
            }
        }
    }

    void cancellingThePrintDialogPrintsNothing() {
        Schedule s;
        s.app.folder.add(procedure("Backup"));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("schedule.pdf"));
        s.app.dialogs.printerChoice = [&pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return false;
        };
        s.open().show();
        QTest::mouseClick(s.view->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        QCOMPARE(s.app.dialogs.printDialogs, 1);
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(s.app.dialogs.messages.isEmpty());
    }

    void aPrinterThatCannotPrintIsReported() {
        Schedule s;
        s.app.folder.add(procedure("Backup"));
        QTemporaryDir out;
        s.app.dialogs.printerChoice = [&out](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("missing/folder/schedule.pdf")));
            return true;
        };
        s.open().show();
        QTest::mouseClick(s.view->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        QCOMPARE(s.app.dialogs.messages.size(), 1);
        QCOMPARE(s.app.dialogs.messages.first().flags, 48);
    }
};

QTEST_MAIN(ScheduleTest)
#include "tst_schedule.moc"
