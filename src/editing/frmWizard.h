#pragma once
// The new-task wizard: six pages that ask for a name, a command line, a frequency, the first
// date and time and an optional macro, then a summary; Finish adds the procedure to Tasks
// through a connection of its own. It is modeless and unloads itself on Finish or Cancel,
// together with its macro builder.

#include <QDialog>
#include <array>
#include <memory>

namespace Ui { class frmWizard; }

namespace tw {

// Finish could not add the task to the store: %1 names the cause.
inline constexpr const char* kTaskNotAddedMessage =
    "The task could not be added to the Task List: %1.  Everything you entered is kept; press Finish to try again.";
inline constexpr const char* kTaskNotAddedTitle = "Task Not Added";


class FrequencyGroup;
class ProgramState;
class WindowRegistry;
class frmMacro;

class frmWizard : public QDialog {
    Q_OBJECT
public:
    // Centres the wizard and shows page 1 with the interval 1 and "Once" selected.
    frmWizard(ProgramState& state, WindowRegistry& windows);
    ~frmWizard() override;

    Ui::frmWizard& controls() { return *ui; }
    int WizardPage() const { return page_; }
    bool MacroCreated() const { return macroCreated_; }
    // The macro builder once the wizard has loaded it (for tests).
    frmMacro* macroBuilder() const { return macro_; }

    // Fills the summary of page 6 from the other pages.
    void UpdateSettings();

signals:
    // Finish added a task: the main window relists its tasks and starts its scan.
    void taskAdded();

public slots:
    // Esc and the title bar's close act as Cancel.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cmdNext_clicked();
    void on_cmdBack_clicked();
    void on_cmdFinish_clicked();
    void on_cmdCancel_clicked();
    void on_cmdBrowse_clicked();
    void on_cmdDate_clicked();
    void on_cmdTime_clicked();
    void on_cmdMacro_clicked();
    void on_cmdNoMacro_clicked();
    void on_cmdHelp_clicked();
    void macroKept();
    void macroDiscarded();

private:
    void showPage(int page);
    void showFrame(int page);
    std::array<QWidget*, 6> frames() const;
    // Puts the focus on the shown page, so that Enter moves on from wherever the user is.
    void focusPage(int page);
    // A page's entry is missing: says so with `text` and `title`, and keeps the wizard on
    // `page` with the focus in `box`.
    void stayFor(const char* text, const char* title, int page, QWidget* box);
    // Adds the task. Returns an empty text when it was added, kInvalidMoment when the first
    // date or time cannot be read, and otherwise what went wrong in the store, in words.
    QString addTask();
    // Hides the wizard and deletes it, with its macro builder, once control returns to the event loop.
    void unload();
    frmMacro& builder();

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmWizard> ui;
    FrequencyGroup* freq_;
    frmMacro* macro_ = nullptr;  // a child: unloaded together with the wizard
    int page_ = 1;
    bool macroCreated_ = false;
    bool activated_ = false;
    bool closing_ = false;
};

} // namespace tw
