#pragma once
// The schedule view: every task with its frequency, interval and next run, read once when
// the window opens, and printable as one page.

#include <QWidget>
#include <memory>

namespace Ui { class frmSchedule; }
class QPrinter;

namespace tw {

class ProgramState;
class WindowRegistry;

class frmSchedule : public QWidget {
    Q_OBJECT
public:
    // Reads the table and centres the window. Throws StoreError when the table cannot be read.
    frmSchedule(ProgramState& state, WindowRegistry& windows);
    ~frmSchedule() override;

    // Fills Grid1: a header row, one row per task in table order, two empty rows.
    void FillSchedule();
    // Draws the window as it is shown onto `printer` as one page, scaled to fit it.
    // Returns false when the printer cannot be drawn on.
    bool printWindow(QPrinter& printer);

    // The words shown for a frequency code; empty for any other value.
    static QString frequencyWord(const QString& code);

private slots:
    void on_cmdPrint_clicked();
    void on_cmdClose_clicked();

private:
    ProgramState& state_;
    std::unique_ptr<Ui::frmSchedule> ui;
};

} // namespace tw
