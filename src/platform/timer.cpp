#include "platform/timer.h"

#include <QPointer>

#include <algorithm>

namespace tw {

namespace {
// The longest the timer waits without looking at a followed clock.
constexpr qint64 kClockCheckMs = 1000;
} // namespace

Timer::Timer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // A countdown ends on its millisecond, not up to 5 % later as a coarse timer may.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (clock_)
            checkDeadline();
        else
            fire();
    });
}

void Timer::setInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    apply();
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    apply();
}

void Timer::followClock(const Clock& clock, NextFiring next) {
    clock_ = &clock;
    next_ = std::move(next);
    apply();
}

// Starts a new countdown from now, or stops.
void Timer::apply() {
    ++countdown_;
    running_ = enabled_ && interval_ > 0;
    if (!running_) {
        timer_.stop();
        deadline_ = QDateTime();
        return;
    }
    if (clock_)
        deadline_ = next_(clock_->now(), interval_);
    else
        timer_.start(interval_);
    arm();
}

// Waits for the deadline of a followed clock, looking at the clock at least once a second.
void Timer::arm() {
    if (!clock_ || !running_)
        return;
    const qint64 left = clock_->now().msecsTo(deadline_);
    timer_.start(static_cast<int>(std::clamp<qint64>(left, 0, kClockCheckMs)));
}

void Timer::checkDeadline() {
    if (!clock_ || !running_)
        return;
    const QDateTime now = clock_->now();
    const qint64 left = now.msecsTo(deadline_);
    if (left <= 0) {
        fire();
        return;
    }
    // The clock went back: the countdown starts again from the new time.
    if (left > interval_)
        deadline_ = next_(now, interval_);
    arm();
}

// Emits timeout and, unless the handler restarted or stopped the timer, starts the next
// countdown.
void Timer::fire() {
    const quint64 countdown = countdown_;
    const QPointer<Timer> alive(this);
    emit timeout();
    if (!alive || countdown != countdown_ || !running_)
        return;
    ++countdown_;
    if (clock_) {
        deadline_ = next_(clock_->now(), interval_);
        arm();
    } else {
        timer_.start(interval_);
    }
}

void Timer::shortenCountdown(int ms) {
    if (!running_)
        return;
    ms = std::max(ms, 0);
    if (clock_) {
        const QDateTime sooner = clock_->now().addMSecs(ms);
        if (sooner < deadline_) {
            deadline_ = sooner;
            arm();
        }
    } else if (timer_.remainingTime() > ms) {
        timer_.start(ms);
    }
}

} // namespace tw
