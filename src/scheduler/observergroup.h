#pragma once
// The engine's observers as one: the windows, which answer the engine's questions and show its
// messages, and any further front end (the tray) that only listens. Every call reaches each
// listener first and the windows last, so that a listener hears of a message before the
// windows wait for the user to answer it.

#include "scheduler/runobserver.h"

#include <vector>

namespace tw {

class ObserverGroup : public RunObserver {
public:
    // The observer that answers the queries (missedRowCount, missedRow).
    void setPrimary(RunObserver* primary) { primary_ = primary; }
    bool hasPrimary() const { return primary_ != nullptr; }
    void addListener(RunObserver* listener);
    void removeListener(RunObserver* listener);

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
    // Calls `call` on every listener, then on the primary.
    template <class Call> void tell(Call call);

    RunObserver* primary_ = nullptr;
    std::vector<RunObserver*> listeners_;
};

// A listener that hears only what it overrides.
class RunListener : public RunObserver {
public:
    void scanStarted(const QTime&) override {}
    void busy(bool) override {}
    void selectionCommandsEnabled(bool) override {}
    void taskListEnabled(bool) override {}
    void caption(const QString&) override {}
    void endTaskEnabled(bool) override {}
    void waitSecondsCounted(int) override {}
    void waitSecondsCleared() override {}
    void showReminder(const ReminderText&) override {}
    void advanceStarting(AdvanceKind) override {}
    void taskAdvanced(AdvanceKind, const QString&, const QDate&, const QTime&) override {}
    void missedTasksFound(const QList<MissedTask>&) override {}
    int missedRowCount() override { return 0; }
    std::optional<MissedTask> missedRow(int) override { return std::nullopt; }
    void missedRowAdvanced(int, const QString&, const std::optional<QString>&) override {}
    void showError(const QString&, const QString&) override {}
};

} // namespace tw
