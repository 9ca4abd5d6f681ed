#pragma once
// The snooze dialog: postpones the reminder named SelectedTaskName by one of eight choices.
// OK writes the task's new next date and time (a once-only reminder is pending again) and
// closes the reminder window and the dialog; Cancel changes nothing. It is deleted when it
// closes.

#include <QDialog>
#include <memory>

namespace Ui { class frmSnooze; }

namespace tw {

class ProgramState;
class WindowRegistry;

inline constexpr const char* kSnoozeWriteFailedMessage = "Error: Unable to write to the Task file.";

class frmSnooze : public QDialog {
    Q_OBJECT
public:
    frmSnooze(ProgramState& state, WindowRegistry& windows);
    ~frmSnooze() override;

    Ui::frmSnooze& controls() { return *ui; }

protected:
    // Opening takes the task to snooze from SelectedTaskName and centres the dialog.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();

private:
    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmSnooze> ui;
    QString taskName_;
};

} // namespace tw
