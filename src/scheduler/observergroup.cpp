#include "scheduler/observergroup.h"

#include <QtGlobal>
#include <algorithm>

namespace tw {

void ObserverGroup::addListener(RunObserver* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void ObserverGroup::removeListener(RunObserver* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template <class Call> void ObserverGroup::tell(Call call) {
    Q_ASSERT(primary_);
    // A listener may leave the group while it is told (copy first).
    const std::vector<RunObserver*> listeners = listeners_;
    for (RunObserver* listener : listeners)
        call(*listener);
    call(*primary_);
}

void ObserverGroup::scanStarted(const QTime& time) {
    tell([&](RunObserver& o) { o.scanStarted(time); });
}
void ObserverGroup::busy(bool busy) {
    tell([&](RunObserver& o) { o.busy(busy); });
}
void ObserverGroup::selectionCommandsEnabled(bool enabled) {
    tell([&](RunObserver& o) { o.selectionCommandsEnabled(enabled); });
}
void ObserverGroup::taskListEnabled(bool enabled) {
    tell([&](RunObserver& o) { o.taskListEnabled(enabled); });
}
void ObserverGroup::caption(const QString& text) {
    tell([&](RunObserver& o) { o.caption(text); });
}
void ObserverGroup::endTaskEnabled(bool enabled) {
    tell([&](RunObserver& o) { o.endTaskEnabled(enabled); });
}
void ObserverGroup::waitSecondsCounted(int seconds) {
    tell([&](RunObserver& o) { o.waitSecondsCounted(seconds); });
}
void ObserverGroup::waitSecondsCleared() {
    tell([&](RunObserver& o) { o.waitSecondsCleared(); });
}
void ObserverGroup::showReminder(const ReminderText& reminder) {
    tell([&](RunObserver& o) { o.showReminder(reminder); });
}
void ObserverGroup::advanceStarting(AdvanceKind kind) {
    tell([&](RunObserver& o) { o.advanceStarting(kind); });
}
void ObserverGroup::taskAdvanced(AdvanceKind kind, const QString& name, const QDate& date, const QTime& time) {
    tell([&](RunObserver& o) { o.taskAdvanced(kind, name, date, time); });
}
void ObserverGroup::missedTasksFound(const QList<MissedTask>& tasks) {
    tell([&](RunObserver& o) { o.missedTasksFound(tasks); });
}
void ObserverGroup::missedRowAdvanced(int row, const QString& date, const std::optional<QString>& time) {
    tell([&](RunObserver& o) { o.missedRowAdvanced(row, date, time); });
}
void ObserverGroup::taskListReplaced() {
    tell([&](RunObserver& o) { o.taskListReplaced(); });
}
void ObserverGroup::showError(const QString& text, const QString& title) {
    tell([&](RunObserver& o) { o.showError(text, title); });
}

int ObserverGroup::missedRowCount() {
    Q_ASSERT(primary_);
    return primary_->missedRowCount();
}

std::optional<MissedTask> ObserverGroup::missedRow(int row) {
    Q_ASSERT(primary_);
    return primary_->missedRow(row);
}

} // namespace tw
