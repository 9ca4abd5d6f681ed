#pragma once
// A run that fails while the main window is out of sight (minimised or hidden in the tray)
// also reaches the user as a desktop notification, with the heading and text of the run's
// error message. It listens to the scheduler engine; the message box itself is shown by the
// windows as ever.

#include "scheduler/observergroup.h"

#include <QString>

class QWidget;

namespace tw {

class Notifications;
class SchedulerEngine;

class FailureNotifier : public RunListener {
public:
    // Listens to `engine` for as long as it lives.
    FailureNotifier(SchedulerEngine& engine, const QWidget& main, Notifications& notifications);
    ~FailureNotifier() override;
    FailureNotifier(const FailureNotifier&) = delete;
    FailureNotifier& operator=(const FailureNotifier&) = delete;

    void showError(const QString& text, const QString& title) override;

private:
    SchedulerEngine& engine_;
    const QWidget& main_;
    Notifications& notifications_;
};

} // namespace tw
