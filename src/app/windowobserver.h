#pragma once
// The windows' side of the scheduler engine: shows what the engine reports in the main window,
// the reminder window, the missed-task window and the properties dialog.

#include "scheduler/runobserver.h"

namespace tw {

class WindowRegistry;

class WindowObserver : public RunObserver {
public:
    explicit WindowObserver(WindowRegistry& windows) : windows_(windows) {}

    void scanStarted(const QTime& time) override;
    void busy(bool busy) override;
    void selectionCommandsEnabled(bool enabled) override;
    void taskListEnabled(bool enabled) override;
    void caption(const QString& text) override;
    void endTaskEnabled(bool enabled) override;
    void waitSecondsCounted(int seconds) override;
    void waitSecondsCleared() override;
    void showReminder(const ReminderText& reminder) override;
    void advanceStarting(AdvanceKind kind) override;
    void taskAdvanced(AdvanceKind kind, const QString& name, const QDate& date, const QTime& time) override;
    void missedTasksFound(const QList<MissedTask>& tasks) override;
    int missedRowCount() override;
    std::optional<MissedTask> missedRow(int row) override;
    void missedRowAdvanced(int row, const QString& date, const std::optional<QString>& time) override;
    void taskListReplaced() override;
    void showError(const QString& text, const QString& title) override;

private:
    WindowRegistry& windows_;
};

} // namespace tw
