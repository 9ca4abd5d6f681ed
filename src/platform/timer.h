#pragma once
// A timer in the manner of a form's timer control: it fires every interval() milliseconds
// while it is enabled and its interval is above 0. Interval 0 means stopped (unlike a QTimer,
// which fires continuously at 0). Setting the interval or enabling restarts the countdown.

#include <QObject>
#include <QTimer>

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
    bool isRunning() const { return timer_.isActive(); }

signals:
    void timeout();

private:
    void apply();
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
};

} // namespace tw
