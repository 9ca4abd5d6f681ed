#pragma once
// The missed-task window "Incomplete Scheduled Tasks": three parallel lists (task name, next
// date, next time), one row per task whose time passed without a run, filled by the scan.
// A row selected in one list is selected in all three. "Advance All" moves every listed task
// on by one step, "ReSchedule" hands one task to the properties dialog, and "Close" (or the
// title bar) dismisses the list so that a later scan may list the tasks again. It centres
// itself when it opens and is deleted when closed (its lists go with it).

#include <QWidget>
#include <memory>

namespace Ui { class frmNotify; }

namespace tw {

class ProgramState;
class WindowRegistry;

class frmNotify : public QWidget {
    Q_OBJECT
public:
    frmNotify(ProgramState& state, WindowRegistry& windows);
    ~frmNotify() override;

    Ui::frmNotify& controls() { return *ui; }

    // Empties the three lists together.
    void clearRows();
    // Adds one row: the task's name, next date and next time as text, and the record's key,
    // so that each row stands for exactly one record even when names repeat.
    void addRow(const QString& name, const QString& date, const QString& time, qint64 taskId);
    int rowCount() const;
    // The task name and record key of `row`.
    QString taskName(int row) const;
    qint64 taskId(int row) const;
    // Shows a new next date or next time in `row`.
    void setRowDate(int row, const QString& date);
    void setRowTime(int row, const QString& time);

protected:
    void showEvent(QShowEvent* event) override;
    // Closing by the title bar counts as Close.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_cmdAutoAdvance_clicked();
    void on_cmdReSchedule_clicked();
    void on_cmdClose_clicked();

private:
    void selectRow(int row);
    void setCommandsEnabled(bool enabled);
    void waitWhileBusy();

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmNotify> ui;
    // Set while ReSchedule closes the window after its last row.
    bool closingEmpty_ = false;
};

} // namespace tw
