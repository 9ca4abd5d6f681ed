#include "scheduler/engine.h"

#include "platform/database.h"
#include "platform/eventloop.h"
#include "scheduler/manuallaunch.h"
#include "scheduler/nextoccurrence.h"
#include "scheduler/runobserver.h"
#include "scheduler/scanloop.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

namespace tw {

namespace {

constexpr const char* kAdvanceFailed =
    "Tickwell encountered an error while attempting to advance the date of this task.  It is recommended that you "
    "close and restart Tickwell.";

} // namespace

SchedulerEngine::SchedulerEngine(ProgramState& state)
    : state_(state), scanLoop_(std::make_unique<ScanLoop>(*this)) {
    timer1_.setObjectName(QStringLiteral("Timer1"));
    tmrWait_.setObjectName(QStringLiteral("tmrWait"));
    tmrWait_.setInterval(0);
    // The scan keeps step with the wall clock (see ScanRhythm).
    timer1_.followClock(state_.clock(),
                        [this](const QDateTime& now, int intervalMs) { return scanRhythm_.nextTick(now, intervalMs); });
    QObject::connect(&timer1_, &Timer::timeout, &timer1_, [this] { tick(); });
    QObject::connect(&tmrWait_, &Timer::timeout, &tmrWait_, [this] { ++state_.WaitSeconds; });
}

SchedulerEngine::~SchedulerEngine() = default;

RunObserver& SchedulerEngine::observer() {
    Q_ASSERT(observers_.hasPrimary());
    return observers_;
}

// Marks a scan or launch under way; the messages it queued are shown once the last one ends.
class SchedulerEngine::BusyScope {
public:
    explicit BusyScope(SchedulerEngine& engine) : engine_(engine) { ++engine_.busyDepth_; }
    ~BusyScope() {
        if (--engine_.busyDepth_ == 0)
            engine_.showPendingMessages();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    SchedulerEngine& engine_;
};

void SchedulerEngine::tick() {
    if (inTick_)
        return;
    BusyScope busy(*this);
    inTick_ = true;
    scanLoop_->tick();
    inTick_ = false;
}

void SchedulerEngine::launchNow(const std::function<QString()>& selectedName) {
    BusyScope busy(*this);
    ManualLaunch(*this).run(selectedName);
    state_.RecordBusy = false;
    state_.ScanInProgress = false;
}

void SchedulerEngine::showWhenIdle(const QString& key, std::function<void()> show) {
    for (const PendingMessage& waiting : messages_)
        if (waiting.key == key)
            return;
    messages_.push_back({key, std::move(show)});
    showPendingMessages();
}

void SchedulerEngine::showErrorWhenIdle(const QString& text, const QString& title) {
    showWhenIdle(title + QLatin1Char('\n') + text, [this, text, title] { observer().showError(text, title); });
}

// One message at a time: a scan that runs while one is open queues its own behind it.
void SchedulerEngine::showPendingMessages() {
    if (busyDepth_ > 0 || showingMessages_)
        return;
    showingMessages_ = true;
    while (!messages_.empty()) {
        const PendingMessage next = std::move(messages_.front());
        messages_.pop_front();
        next.show();
    }
    showingMessages_ = false;
}

void SchedulerEngine::endTask() { state_.EndTaskRequested = true; }

void SchedulerEngine::AutoAdvance() {
    RunObserver& obs = observer();
    try {
        obs.advanceStarting(AdvanceKind::AdvanceAll);
        timer1_.setEnabled(false);
        for (int i = 0; i < obs.missedRowCount(); ++i) {
            const std::optional<MissedTask> row = obs.missedRow(i);
            if (!row)
                break;
            obs.taskListEnabled(false);
            ui::yield();
            if (i >= obs.missedRowCount())
                break;  // the list was closed meanwhile
            state_.ensureOpen(state_.ListCursor);
            TableCursor& cursor = *state_.ListCursor;
            // The row's own record, read afresh: one deleted or renamed meanwhile is skipped,
            // and so is one that ran or was rescheduled since the list was filled, or waits
            // for its turn to run.
            if (!cursor.moveToId(row->id) || textField(cursor, field::TASKNAME) != row->name)
                continue;
            if (!isMissed(cursor, state_.clock().now()) || runQueue_.contains(row->id))
                continue;
            const QString freq = textField(cursor, field::FREQ);
            if (freq == QLatin1String(freq::Once) || !isFrequencyCode(freq))
                continue;  // left as it stands, and so are its row's texts
            advanceAndCommit(cursor);
            const QDate date = dateField(cursor, field::NEXTDATE);
            const QTime time = timeField(cursor, field::NEXTTIME);
            const bool timeMoved = freq == QLatin1String(freq::Minutes) || freq == QLatin1String(freq::Hourly);
            obs.missedRowAdvanced(i, storedDateText(cursor.value(field::NEXTDATE)),
                                  timeMoved ? std::optional<QString>(textforms::timeHhNnAmPm(time)) : std::nullopt);
            obs.taskAdvanced(AdvanceKind::AdvanceAll, row->name, date, time);
        }
    } catch (const std::exception&) {
        // The scan and the list go on: the tasks advanced so far keep their new values.
        timer1_.setEnabled(true);
        obs.taskListEnabled(true);
        showErrorWhenIdle(QString::fromLatin1(kAdvanceFailed), QString());
        return;
    }
    timer1_.setEnabled(true);
    if (state_.ListCursor)
        state_.ListCursor->close();
    obs.taskListEnabled(true);
}

} // namespace tw
