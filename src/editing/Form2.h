#pragma once
// The task properties dialog: edits one task record in place through its own cursor
// PropsCursor, page by page ("Settings", "Macro", "Frequency", "Detail"), and shows the
// program-wide options on its page "All Tasks", which OK writes to Settings.ini. It is created
// once and then only hidden and shown again, so its controls keep their contents.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui { class Form2; }
class QDate;
class QLineEdit;
class QTime;

namespace tw {

class ProgramState;
class WindowRegistry;
class FrequencyGroup;
class MacroStepEditor;
enum class Picker;

class Form2 : public QDialog {
    Q_OBJECT
public:
    Form2(ProgramState& state, WindowRegistry& windows);
    ~Form2() override;

    // The controls, for tests that find them by name.
    Ui::Form2& controls() { return *ui; }

    // Loads the options and the task named SelectedTaskName, on the page last shown. The
    // caller then shows the dialog.
    void Move_Props();
    // Loads the task named SelectedTaskName and shows the page "Frequency", for rescheduling.
    // The caller then shows the dialog.
    void Do_Resched();
    // Opens the dialog's own connection and PropsCursor on Tasks and, unless TaskListEmpty,
    // moves to the first record. Throws StoreError.
    void InitDB();
    // Clears PropertiesOpen and hides the dialog.
    void Hideme();
    // Reopen the cursor and reload the task and the options.
    void LoadForm2();
    void Refresh_Form();

    // Shows a new next launch in txtNewDate ("mm/dd/yy") and txtNewTime ("hh:nn AM/PM") when
    // PropsCursor stands on the task named `taskName`; otherwise the boxes keep their text.
    void showNextLaunch(const QString& taskName, const QDate& date, const QTime& time);

protected:
    // Esc and the window's close button act as Cancel.
    void reject() override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdApply_clicked();
    void on_cmdCancel_clicked();
    void on_cmdNext_clicked();
    void on_cmdPrev_clicked();
    void on_Command1_clicked();
    void on_cmdSound_clicked();
    void on_Command2_clicked();
    void on_cmdNewDate_clicked();
    void on_cmdNewTime_clicked();
    void on_cmdHelp_clicked();
    void on_txtNewDate_textEdited(const QString& text);
    void on_txtNewTime_textEdited(const QString& text);
    void on_chkEvery_clicked(bool checked);
    void on_Slider1_valueChanged(int value);
    void on_chkSound_toggled(bool checked);

private:
    enum class Direction { Next, Previous };

    void LoadTaskFields();
    void SaveTask();
    void MoveToNextTask();
    void MoveToPreviousTask();

    // Moves PropsCursor to the record named SelectedTaskName, or to the end of the table.
    void locateTask();
    // How showOptions treats the two option check boxes.
    enum class OptionBoxes {
        Set,             // chkRetro and chkAdvance both follow their values
        CheckOnly,       // both are checked when their value is on, else left as they are
        CheckRetroOnly,  // chkRetro is checked when on; chkAdvance keeps its state
    };
    // Shows chkRetro, chkAdvance, Slider1 and, with `sound`, the sound controls from the
    // program-wide values.
    void showOptions(OptionBoxes boxes, bool sound);
    // Disables the run options, the command line and the first macro step for a reminder.
    void applyTypeRule();
    // "Task Properties - " and the name of the current record.
    void showTaskCaption();
    void setCommandButtonsEnabled(bool enabled);
    bool saveFailed() const { return SaveNameFailed || SaveDateFailed || saveOtherFailed_; }
    void openNextLaunchPicker(Picker picker, QLineEdit* box);
    void moveOneRecord(Direction direction);
    void moveAndLoad(Direction direction);
    void writeOptions();
    void setScanInterval(qint32 ms);
    void placeSecondsLabels();
    void reload(bool firstLoad);

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::Form2> ui;
    FrequencyGroup* freq_;
    MacroStepEditor* macro_;

    bool SaveNameFailed = false;
    bool SaveDateFailed = false;
    bool NextLaunchTouched = false;
    // A save that failed for another reason (the task was deleted meanwhile, the file is
    // read-only, ...): reported, and OK, Next and Previous stop as for the two above.
    bool saveOtherFailed_ = false;
    // Set while the options are shown from the program-wide values, so that positioning the
    // slider does not change the scan interval.
    bool showingOptions_ = false;
};

} // namespace tw
