#pragma once
// The main window: the task list, the commands and menus, and the two timers of the scheduler.

#include "platform/timer.h"

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

namespace Ui { class frmMain; }
class QListWidgetItem;

namespace tw {

class ProgramState;
class WindowRegistry;
class ScanLoop;
class ManualLaunch;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(ProgramState& state, WindowRegistry& windows);
    ~frmMain() override;

    // The controls, for the scheduler and the start-up sequence that drive them.
    Ui::frmMain& controls() { return *ui; }
    Timer& Timer1() { return *timer1_; }
    Timer& tmrWait() { return *tmrWait_; }

    // Re-reads ListCursor from its first record and lists every TASKNAME in table order. The
    // current item is kept when the same name still stands in its row.
    void refreshList();
    // Enables or disables Delete, Launch Now and Properties in their button and menu forms.
    void setSelectionCommandsEnabled(bool enabled);
    // The size kept by the resize rule; saved at start-up.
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
    void on_cmdDelete_clicked();
    void on_mnuDelete_triggered();
    void on_cmdCalendar_clicked();
    void on_mnuCalendar_triggered();
    void on_cmdClose_clicked();
    void on_mnuContents_triggered();
    void on_mnuAbout_triggered();

private:
    void launchNow();
    void selectTask();
    void refreshOnActivation();
    void listButtonReleased(Qt::MouseButton button, const QPoint& globalPos);
    void deleteTask();
    void showSchedule();
    bool propertiesVisible() const;
    QString currentListText() const;

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmMain> ui;
    Timer* timer1_;
    Timer* tmrWait_;
    QSize fixedSize_;
    QString selectedName_;
    std::function<void()> endProgram_;
    bool closing_ = false;
    std::unique_ptr<ScanLoop> scanLoop_;
    std::unique_ptr<ManualLaunch> manualLaunch_;
};

} // namespace tw
