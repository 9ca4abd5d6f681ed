#pragma once
// The schedule view: every task with its frequency, interval and next run, read once when
// the window opens, and printable as a table over as many pages as it needs.

#include <QDialog>
#include <memory>

namespace Ui { class frmSchedule; }
class QPrinter;

namespace tw {

class ProgramState;
class WindowRegistry;
class TaskTableModel;

class frmSchedule : public QDialog {
    Q_OBJECT
public:
    // Reads the table and centres the window. Throws StoreError when the table cannot be read.
    frmSchedule(ProgramState& state, WindowRegistry& windows);
    ~frmSchedule() override;

    // Fills Grid1: one row per task in table order under the column headers, two empty rows.
    // The first rows are read at once, the rest as the window comes up.
    void FillSchedule();
    // Prints every task as a table onto `printer`, as many rows to a page as fit, each page
    // headed by the window's title and the column headings. Returns false when the printer
    // cannot be drawn on, or when the table could not be read whole.
    bool printSchedule(QPrinter& printer);

    // The message when the table cannot be read for the schedule.
    static constexpr const char* kReadFailed = "Tickwell could not read the task list to show the schedule.";

    // The words shown for a frequency code; empty for any other value.
    static QString frequencyWord(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_cmdPrint_clicked();
    void on_cmdClose_clicked();

private:
    ProgramState& state_;
    std::unique_ptr<Ui::frmSchedule> ui;
    TaskTableModel* tasks_;
};

} // namespace tw
