#pragma once
// A run that fails while the main window is out of sight (minimised or hidden in the tray)
// also reaches the user as a desktop notification, with the heading and text of the run's
// error message. The message box itself is shown as ever.

#include <QString>

class QWidget;

namespace tw {

class Notifications;
class ProgramState;

class FailureNotifier {
public:
    // Listens to the failed runs of `state` for as long as it lives.
    FailureNotifier(ProgramState& state, const QWidget& main, Notifications& notifications);
    ~FailureNotifier();
    FailureNotifier(const FailureNotifier&) = delete;
    FailureNotifier& operator=(const FailureNotifier&) = delete;

    void runFailed(const QString& title, const QString& text);

private:
    ProgramState& state_;
    const QWidget& main_;
    Notifications& notifications_;
};

} // namespace tw
