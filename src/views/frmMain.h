#pragma once
// The main window: the task list, the commands and menus. It shows the scheduler engine's
// state and offers its two timers under their names.

#include "platform/timer.h"

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace Ui { class frmMain; }
class QTime;

namespace tw {

class ProgramState;
class SchedulerEngine;
class WindowRegistry;
class TaskTableModel;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(ProgramState& state, WindowRegistry& windows);
    ~frmMain() override;

    // The controls, for tests that find them by name. The rest of the program uses the
    // operations below.
    Ui::frmMain& controls() { return *ui; }
    Timer& Timer1();
    Timer& tmrWait();

    // Starts the scan timer Timer1.
    void startScan();
    // Sets ScanIntervalMs and Timer1's interval to `ms` at once.
    void setScanInterval(qint32 ms);
    // Sets TaskListEmpty: the list, Calendar and the task menu commands are disabled and the
    // scan timer stops.
    void showEmptyList();
    // Clears TaskListEmpty after the first task is saved: enables the list, Calendar and the
    // task menu commands, and starts the scan timer.
    void liftEmptyList();

    // While start-up prepares the task list the window shows the list, but nothing in it acts
    // on a task: the menus, New and the task commands are off and the list selects nothing.
    void setPreparing(bool preparing);

    // Enables or disables the task list dblName.
    void setTaskListEnabled(bool enabled);
    // Enables or disables the button "&New...".
    void setNewEnabled(bool enabled);
    // Enables or disables the menu command "&End Task".
    void setEndTaskEnabled(bool enabled);
    // Shows the time of the last scan in lblScan.
    void showScanTime(const QTime& time);
    // Shows the seconds counted so far in a macro wait, or clears the counter.
    void showWaitSeconds(int seconds);
    void clearWaitSeconds();
    // Sets the caption to `text` (a running task or macro step), or back to "Tickwell".
    void setCaption(const QString& text);
    void restoreCaption();
    // The text of the list's current item, empty when there is none.
    QString currentListText() const;

    // Advance All of the missed-task window: the engine's AutoAdvance.
    void AutoAdvance();

    // Re-reads ListCursor from its first record and lists every TASKNAME in table order. The
    // current item is kept when the same name still stands in its row.
    void refreshList();
    // Lists every TASKNAME of the task database as it stands, before the cursors are open, so
    // the list shows while start-up prepares the database. A file that cannot be read lists
    // nothing.
    void listTasks();
    // Enables or disables Delete, Launch Now and Properties in their button and menu forms.
    void setSelectionCommandsEnabled(bool enabled);
    // The size kept by the resize rule; saved and fixed at start-up.
    void saveFixedSize();
    QSize fixedSize() const { return fixedSize_; }

    // The name remembered from the list by the last press, click or release.
    QString selectedName() const { return selectedName_; }

    // Replaces what ending the program does once the close is confirmed (for tests). Without
    // one, the cursors are closed and the process ends at once, so no further window event runs.
    void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    // Close: the waiting step, the optional confirmation and the end of the program. Returns
    // false when the user chose to keep the program running.
    bool closeProgram();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_cmdLaunch_clicked();
    void on_mnuLaunch_triggered();
    void on_mnuEndTask_triggered();

    void on_cmdAdd_clicked();
    void on_mnuNewTask_triggered();
    void wizardTaskAdded();
    void on_cmdDelete_clicked();
    void on_mnuDelete_triggered();
    void on_cmdProperties_clicked();
    void on_mnuProperties_triggered();
    void on_cmdCalendar_clicked();
    void on_mnuCalendar_triggered();
    void on_cmdClose_clicked();
    void on_mnuContents_triggered();
    void on_mnuNewRemind_triggered();
    void on_mnuAbout_triggered();

private:
    void launchNow();
    void selectTask();
    void refreshOnActivation();
    void listButtonReleased(Qt::MouseButton button, const QPoint& globalPos);
    void deleteTask();
    void showSchedule();
    void openProperties(bool wait);
    bool propertiesVisible() const;
    void setListCommandsEnabled(bool enabled);

    ProgramState& state_;
    WindowRegistry& windows_;
    SchedulerEngine& engine_;
    std::unique_ptr<Ui::frmMain> ui;
    TaskTableModel* tasks_;
    Timer* timer1_;
    QSize fixedSize_;
    QString selectedName_;
    std::function<void()> endProgram_;
    bool closing_ = false;
    bool preparing_ = false;
};

} // namespace tw
