#pragma once
// The main window: the task list, the commands and menus, and the two timers of the scheduler.

#include "platform/timer.h"

#include <QMainWindow>
#include <QSize>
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

    // Re-reads ListCursor from its first record and lists every TASKNAME in table order.
    void refreshList();
    // Enables or disables Delete, Launch Now and Properties in their button and menu forms.
    void setSelectionCommandsEnabled(bool enabled);
    // The size kept by the resize rule; saved at start-up.
    void saveFixedSize();
    QSize fixedSize() const { return fixedSize_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_cmdLaunch_clicked();
    void on_mnuLaunch_triggered();
    void on_mnuEndTask_triggered();

private:
    void launchNow();

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmMain> ui;
    Timer* timer1_;
    Timer* tmrWait_;
    QSize fixedSize_;
    std::unique_ptr<ScanLoop> scanLoop_;
    std::unique_ptr<ManualLaunch> manualLaunch_;
};

} // namespace tw
