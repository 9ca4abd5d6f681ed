#pragma once
// The reminder setup: collects a subject, a message, a first date and time and a frequency,
// and on OK appends one reminder to the task table. It opens with today's date, the current
// time, "Once" and interval 1; the frequency itself is read from the frequency dialog when
// the reminder is saved. OK after a successful save, Cancel and Esc close and delete it.

#include <QDialog>
#include <memory>

namespace Ui { class frmReminderSetup; }

namespace tw {

class ProgramState;
class WindowRegistry;

inline constexpr const char* kNoSubjectMessage = "Please enter a subject for this reminder.";
inline constexpr const char* kNoSubjectTitle = "No subject";
inline constexpr const char* kInvalidReminderDateMessage =
    "This reminder contains invalid date information.  Please enter a valid date and time.";
inline constexpr const char* kInvalidDateTitle = "Invalid Date/Time";

class frmReminderSetup : public QDialog {
    Q_OBJECT
public:
    frmReminderSetup(ProgramState& state, WindowRegistry& windows);
    ~frmReminderSetup() override;

    Ui::frmReminderSetup& controls() { return *ui; }

    // Shows the dialog modeless, centred when it first appears, and brings it forward.
    void showModeless();
    // Shows the frequency chosen in the frequency dialog: its words and the interval text.
    void showFrequency(const QString& caption, const QString& interval);

public slots:
    // Cancel, Esc and the title bar's close: nothing is written, the dialog is deleted.
    void reject() override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();
    void on_Command1_clicked();
    void on_cmdSetDate_clicked();
    void on_cmdSetTime_clicked();

private:
    // Appends the reminder; true when it was saved.
    bool SaveReminder();

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmReminderSetup> ui;
    bool centred_ = false;
};

} // namespace tw
