#pragma once
// The tray icon: while the desktop has a tray, Tickwell lives in it. Its tooltip names the
// next task due; its menu shows or hides the main window and quits with the main window's own
// close question; a click shows the main window; minimising the main window hides it to the
// tray (Settings.ini key MinimizeToTray). Without a tray the main window behaves as ever.
// It listens to the scheduler engine, so the tooltip follows every scan.

#include "scheduler/nextdue.h"
#include "scheduler/observergroup.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace tw {

class Database;
class ProgramState;
class SchedulerEngine;
class frmMain;

// How often the tooltip reads the table anew besides after every scan, so that a task saved
// in a dialog shows soon.
inline constexpr int kTrayRefreshMs = 15000;

class TrayIcon : public QObject, public RunListener {
    Q_OBJECT
public:
    // Listens to `engine` for as long as it lives.
    TrayIcon(ProgramState& state, SchedulerEngine& engine, frmMain& main);
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // A scan or launch ended, or Advance All moved a task on: the tooltip reads the table anew.
    void busy(bool busy) override;
    void taskAdvanced(AdvanceKind kind, const QString& name, const QDate& date, const QTime& time) override;

    // For tests, which find the menu's commands by name (mnuTrayShow, mnuTrayQuit).
    QSystemTrayIcon& icon() { return *icon_; }
    QMenu& menu() { return *menu_; }

    // True when the desktop offers a tray now.
    static bool trayAvailable();

    // Reads the table on a connection of the tray's own and names the next task due in the
    // tooltip. A table that cannot be read leaves the tooltip as it was.
    void refreshToolTip();
    // The tooltip for `next`.
    static QString toolTipText(const std::optional<UpcomingTask>& next);

    // "Show Tickwell": the main window, restored from the tray or from its minimised state,
    // in front. "Hide Tickwell": into the tray.
    void showMain();
    void hideMain();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void toggleMain();
    void updateShowCommand();
    bool mainInSight() const;

    ProgramState& state_;
    SchedulerEngine& engine_;
    frmMain& main_;
    bool minimizeToTray_;
    std::unique_ptr<QMenu> menu_;
    QAction* showCommand_;
    QAction* quitCommand_;
    QSystemTrayIcon* icon_;
    QTimer refresh_;
    std::unique_ptr<Database> db_;
};

} // namespace tw
