#pragma once
// A timer in the manner of a form's timer control: it fires every interval() milliseconds
// while it is enabled and its interval is above 0. Interval 0 means stopped (unlike a QTimer,
// which fires continuously at 0). Setting the interval restarts the countdown; enabling a timer
// that is already enabled leaves a running countdown alone.
//
// A timer may follow a clock: each countdown then ends at a moment of that clock, given by a
// function of the time it starts and the interval, instead of a fixed span later. The timer
// looks at the clock at least once a second, so a clock set forward or back, or a suspend and
// resume, moves the firing with the clock; a clock set back never makes one countdown longer
// than it may be.

#include "platform/clock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace tw {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    void setInterval(int ms);  // ms < 0 is treated as 0
    int interval() const { return interval_; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // True while the timer will fire: enabled and interval above 0.
    bool isRunning() const { return running_; }

    // When the countdown that starts at `now` ends, for the interval `intervalMs` (above 0):
    // a moment after `now`, at most `intervalMs` later.
    using NextFiring = std::function<QDateTime(const QDateTime& now, int intervalMs)>;
    // From now on the countdowns follow `clock` (which must outlive the timer) by `next`.
    void followClock(const Clock& clock, NextFiring next);
    // While running and following a clock: the moment of that clock when it fires next.
    QDateTime deadline() const { return deadline_; }
    // Fires when the followed clock has reached the deadline; otherwise waits on. The timer
    // calls this by itself; tests call it after setting the clock.
    void checkDeadline();

    // Ends the running countdown within `ms` instead, unless it ends sooner anyway. Only this
    // one countdown is shortened; the next ones keep the interval.
    void shortenCountdown(int ms);

signals:
    void timeout();

private:
    void apply();
    void arm();
    void fire();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
    bool running_ = false;
    const Clock* clock_ = nullptr;
    NextFiring next_;
    QDateTime deadline_;
    quint64 countdown_ = 0;  // counts the countdowns started, so a timeout handler's restart is seen
};

} // namespace tw
