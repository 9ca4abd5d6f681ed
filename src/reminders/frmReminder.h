#pragma once
// The reminder window: shows a due reminder above all other windows until it is answered
// with OK (Enter and Esc too), Snooze or ReSchedule. While it is open ReminderShowing is set;
// closing it, by a button or otherwise, clears the flag and deletes it (the registry makes a
// new one for the next reminder). A reminder due while it is open reuses it.

#include <QDialog>
#include <memory>

namespace Ui { class frmReminder; }

namespace tw {

class ProgramState;
class WindowRegistry;

inline constexpr const char* kTopmostFailedMessage = "Could not set the reminder to topmost window position";
inline constexpr const char* kTopmostResetFailedMessage = "Could not reset the reminder window position.";

class frmReminder : public QDialog {
    Q_OBJECT
public:
    frmReminder(ProgramState& state, WindowRegistry& windows);
    ~frmReminder() override;

    Ui::frmReminder& controls() { return *ui; }

    // Shows a reminder modeless: the subject (task name), its next time and date as text, and
    // its detail (empty for none). A reminder already on screen is overwritten.
    void showReminder(const QString& subject, const QString& time, const QString& date, const QString& detail);

protected:
    // Opening the window marks ReminderShowing, keeps it on top and centres it; hiding or
    // closing it (OK, Esc, the title bar) clears the flag.
    void setVisible(bool visible) override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdSnooze_clicked();
    void on_cmdReSchedule_clicked();

private:
    void fill(const QString& subject, const QString& time, const QString& date, const QString& detail);
    void topmostMessage(const char* text);

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmReminder> ui;
    // Set while the on-top state changes, which hides and shows the window again.
    bool changingOnTop_ = false;
};

} // namespace tw
