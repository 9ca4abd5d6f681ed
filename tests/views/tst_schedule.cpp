// The schedule view: its grid, the frequency words, table order, the snapshot, the keyboard,
// what a screen reader reads and printing.

#include "appfixture.h"
#include "platform/database.h"
#include "store/taskrecord.h"
#include "views/frmSchedule.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace tw;
using tw::test::AppFixture;
using tw::test::procedure;

namespace {

// The texts of one grid row.
QStringList rowTexts(const QTableView& grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        texts << grid.model()->index(row, c).data().toString();
    return texts;
}

// The grid's column headers as shown.
QStringList headerTexts(const QTableView& grid) {
    QStringList texts;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        texts << grid.model()->headerData(c, Qt::Horizontal).toString();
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
    QTableView& grid() { return *view->findChild<QTableView*>("Grid1"); }
    // Prints to a PDF file in `folder` through the Print button; returns its path.
    QString printToPdf(const QTemporaryDir& folder) {
        const QString pdf = folder.filePath(QStringLiteral("schedule.pdf"));
        app.dialogs.printerChoice = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QTest::mouseClick(view->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        return pdf;
    }
};

// Runs a poppler tool and returns what it printed; nothing when it could not run or failed.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// The pages of a PDF file as text, one entry per page.
QStringList pdfPages(const QString& pdf) {
    const QByteArray text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                .value_or(QByteArray());
    QStringList pages = QString::fromUtf8(text).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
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

        // The header row above, the three tasks, two empty rows.
        QTableView& grid = s.grid();
        QVERIFY(grid.horizontalHeader()->isVisibleTo(&view));
        QCOMPARE(headerTexts(grid), kHeaders);
        QCOMPARE(grid.model()->rowCount(), 5);
        QCOMPARE(grid.model()->columnCount(), 5);
        QCOMPARE(rowTexts(grid, 0), (QStringList{"Backup", "Weekly", "2", "1/5/27", "9:05:00 AM"}));
        QCOMPARE(rowTexts(grid, 1), (QStringList{"Mail", "Week Ends", "1", "12/21/26", "10:30:00 AM"}));
        QCOMPARE(rowTexts(grid, 2), (QStringList{"Report", "Minutes", "15", "12/21/26", "11:45:10 PM"}));
        QCOMPARE(rowTexts(grid, 3), QStringList(5, QString()));
        QCOMPARE(rowTexts(grid, 4), QStringList(5, QString()));
        // Twips to pixels at 15 twips per pixel.
        const QList<int> widths{141, 72, 56, 92, 91};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(grid.columnWidth(c), widths[c]);
        QVERIFY(grid.editTriggers() == QAbstractItemView::NoEditTriggers);
    }

    void anEmptyTableGivesTheHeaderAndTwoEmptyRows() {
        Schedule s;
        s.open();
        QCOMPARE(s.grid().model()->rowCount(), 2);
        QCOMPARE(headerTexts(s.grid()), kHeaders);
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
        QCOMPARE(rowTexts(s.grid(), 0), (QStringList{"Task", word, "3", "12/21/26", "10:30:00 AM"}));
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
        QCOMPARE(rowTexts(s.grid(), 0), (QStringList{"Odd", "Daily", "", "someday", ""}));
    }

    void duplicateNamesAppearInTableOrder() {
        Schedule s;
        s.app.folder.add(procedure("Mail", "DA"));
        s.app.folder.add(procedure("Backup", "HO"));
        s.app.folder.add(procedure("Mail", "YE"));
        s.open();
        QCOMPARE(s.grid().model()->rowCount(), 5);
        QCOMPARE(rowTexts(s.grid(), 0).mid(0, 2), (QStringList{"Mail", "Daily"}));
        QCOMPARE(rowTexts(s.grid(), 1).mid(0, 2), (QStringList{"Backup", "Hourly"}));
        QCOMPARE(rowTexts(s.grid(), 2).mid(0, 2), (QStringList{"Mail", "Yearly"}));
    }

    // A long schedule shows its first rows at once and all of them right after, in table order.
    void aLongScheduleListsEveryTask() {
        Schedule s;
        QStringList names;
        for (int i = 0; i < 250; ++i)
            names << QStringLiteral("Task %1").arg(i);
        s.app.folder.addNamed(names);
        s.open().show();
        QVERIFY(s.grid().model()->rowCount() >= 20);
        QTRY_COMPARE(s.grid().model()->rowCount(), 250 + 2);
        for (int row : {0, 99, 100, 249})
            QCOMPARE(rowTexts(s.grid(), row).first(), names[row]);
        QCOMPARE(rowTexts(s.grid(), 250), QStringList(5, QString()));
    }

    // When the rest of a long table cannot be read, the view does not pass its first rows off
    // as the whole schedule: the user is told, the view closes, and nothing is printed.
    void aTableThatCannotBeReadWholeIsReported() {
        Schedule s;
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("A task with a long enough name to fill pages %1").arg(i);
        s.app.folder.addNamed(names);
        {
            // The later pages of the file, which only the whole read reaches, are damaged.
            QFile file(s.app.folder.databasePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            QVERIFY(file.seek(size / 2));
            QVERIFY(file.write(QByteArray(static_cast<int>(size - size / 2), '\xff')) > 0);
        }
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("schedule.pdf"));
        s.app.dialogs.printerChoice = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        s.open().show();
        QVERIFY(s.grid().model()->rowCount() >= 20);
        QTest::mouseClick(s.view->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
        QTRY_COMPARE(s.app.dialogs.messages.size(), 1);
        QCOMPARE(s.app.dialogs.messages.first().text, QString::fromLatin1(frmSchedule::kReadFailed));
        QVERIFY(!s.view->isVisible());
        QVERIFY(!QFileInfo::exists(pdf));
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
        QCOMPARE(s.grid().model()->rowCount(), 3);
        QCOMPARE(rowTexts(s.grid(), 0)[3], QStringLiteral("12/21/26"));
        s.open();
        QCOMPARE(s.grid().model()->rowCount(), 4);
        QCOMPARE(rowTexts(s.grid(), 0)[3], QStringLiteral("3/1/27"));
    }

    void closeDestroysTheWindow() {
        AppFixture app;
        QPointer<frmSchedule> view = &app.windows->get<frmSchedule>();
        view->show();
        QTest::mouseClick(view->findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
        QTRY_VERIFY(view.isNull());
    }

    // Every task reaches the paper, in table order, over as many pages as it takes; each page
    // carries the window's title and the column headings.
    void printingPutsEveryTaskOnPaper_data() {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("30 tasks") << 30 << false;
        QTest::newRow("150 tasks") << 150 << true;
    }
    void printingPutsEveryTaskOnPaper() {
        QFETCH(int, tasks);
        QFETCH(bool, severalPages);
        Schedule s;
        for (int i = 0; i < tasks; ++i)
            s.app.folder.add(procedure(QStringLiteral("Task number %1").arg(i, 3, 10, QLatin1Char('0')), "WE", i + 1));
        s.open().show();
        QTemporaryDir out;
        const QString pdf = s.printToPdf(out);
        QCOMPARE(s.app.dialogs.printDialogs, 1);
        QVERIFY(s.app.dialogs.messages.isEmpty());

        const QStringList pages = pdfPages(pdf);
        QVERIFY2(!pages.isEmpty(), "pdftotext read nothing");
        QCOMPARE(pages.size() > 1, severalPages);
        QStringList printedNames;
        static const QRegularExpression taskRow(QStringLiteral("^\\s*(Task number \\d+)\\s+Weekly\\s+(\\d+)\\s+12/21/26\\s+10:30:00 AM\\s*$"));
        for (const QString& page : pages) {
            QVERIFY2(page.contains(QStringLiteral("Tickwell - Schedule")), qPrintable(page));
            static const QRegularExpression headings(
                QStringLiteral("Task Name\\s+Frequency\\s+Interval\\s+Next Date\\s+Next Time"));
            QVERIFY2(headings.match(page).hasMatch(), qPrintable(page));
            for (const QString& line : page.split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch row = taskRow.match(line);
                if (row.hasMatch()) {
                    printedNames << row.captured(1);
                    QCOMPARE(row.captured(2).toInt(), printedNames.size());
                }
            }
        }
        QStringList expected;
        for (int i = 0; i < tasks; ++i)
            expected << QStringLiteral("Task number %1").arg(i, 3, 10, QLatin1Char('0'));
        QCOMPARE(printedNames, expected);
    }

    // An empty schedule still prints its page with the title and the headings.
    void printingAnEmptySchedule() {
        Schedule s;
        s.open().show();
        QTemporaryDir out;
        const QStringList pages = pdfPages(s.printToPdf(out));
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(QStringLiteral("Tickwell - Schedule")));
        QVERIFY(pages.first().contains(QStringLiteral("Next Time")));
    }

    // The grid is one Tab stop (the arrows move inside it), Tab reaches Print and Close, and
    // Esc closes the window.
    void theKeyboardMovesThroughAndOut() {
        Schedule s;
        s.app.folder.addNamed({"one", "two", "three"});
        AppFixture& app = s.app;
        QPointer<frmSchedule> view = &app.windows->get<frmSchedule>();
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        QTableView* grid = view->findChild<QTableView*>("Grid1");
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);

        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->currentIndex().column(), 1);

        QStringList reached;
        for (int press = 0; press < 3; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, (QStringList{"cmdPrint", "cmdClose", "Grid1"}));
        // Ctrl+Tab, which a grid keeps for its cells, leaves it too; Shift+Tab goes back.
        QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdPrint"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->currentIndex().row(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(view.isNull());
    }

    // Enter in the grid presses Close, the default button; it never prints.
    void enterInTheGridCloses() {
        Schedule s;
        s.app.folder.addNamed({"one"});
        QPointer<frmSchedule> view = &s.app.windows->get<frmSchedule>();
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        QTableView* grid = view->findChild<QTableView*>("Grid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_VERIFY(view.isNull());
        QCOMPARE(s.app.dialogs.printDialogs, 0);
    }

    // A screen reader meets a dialog, a named table whose column headers are the real titles,
    // and cells that read as their values under those headers.
    void aScreenReaderReadsATable() {
        Schedule s;
        TaskRecord backup = procedure("Backup", "WE", 2);
        backup.NEXTDATE = QDate(2027, 1, 5);
        s.app.folder.add(backup);
        s.app.folder.add(procedure("Mail", "WK", 1));
        frmSchedule& view = s.open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tickwell - Schedule"));

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&s.grid());
        QVERIFY(table);
        QCOMPARE(table->role(), QAccessible::Table);
        QVERIFY(!table->text(QAccessible::Name).isEmpty());
        QAccessibleTableInterface* cells = table->tableInterface();
        QVERIFY(cells);
        QCOMPARE(cells->columnCount(), 5);
        for (int c = 0; c < 5; ++c)
            QCOMPARE(cells->columnDescription(c), kHeaders[c]);

        const QStringList firstRow{"Backup", "Weekly", "2", "1/5/27", "10:30:00 AM"};
        for (int c = 0; c < 5; ++c) {
            QAccessibleInterface* cell = cells->cellAt(0, c);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), firstRow[c]);
            const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
            const QString header = headers.size() == 1 ? headers.first()->text(QAccessible::Name) : QString();
            // The header cells are handed over new: through the cache, they are given back.
            for (QAccessibleInterface* h : headers)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(h));
            QCOMPARE(headers.size(), 1);
            QCOMPARE(header, kHeaders[c]);
        }
        // The grid is reached with one Tab, not one per cell.
        QVERIFY(!s.grid().tabKeyNavigation());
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
