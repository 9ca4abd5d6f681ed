#pragma once
// The reminder window: shows a due reminder above all other windows until it is answered.
// While it is open ReminderShowing is set; closing it clears the flag and deletes it (the
// registry makes a new one for the next reminder). It holds its labels, detail box and
// buttons; what the buttons do is still to come.

#include <QWidget>
#include <memory>

namespace Ui { class frmReminder; }

namespace tw {

class ProgramState;
class WindowRegistry;

inline constexpr const char* kTopmostFailedMessage = "Could not set the reminder to topmost window position";

class frmReminder : public QWidget {
    Q_OBJECT
public:
    frmReminder(ProgramState& state, WindowRegistry& windows);
    ~frmReminder() override;

    Ui::frmReminder& controls() { return *ui; }

    // Shows a reminder: the subject (task name), its next time and date as text, and its
    // detail (empty for none).
    void fill(const QString& subject, const QString& time, const QString& date, const QString& detail);

protected:
    // Opening the window marks ReminderShowing, keeps it on top and centres it.
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ProgramState& state_;
    std::unique_ptr<Ui::frmReminder> ui;
};

} // namespace tw
