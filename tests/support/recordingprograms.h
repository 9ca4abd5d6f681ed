#pragma once
// A program-control double for scheduler tests: records starts, activations and keys, and
// fails on request.

#include "platform/programs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tw::test {

struct ProgramEvent {
    enum Kind { Start, Activate, Keys } kind;
    QString text;    // command line or keys
    int windowState = 0;
    TaskId task = 0;
    // For Activate and Keys: the started program had its window at that moment.
    bool windowShown = false;
};

class RecordingPrograms : public Programs {
public:
    TaskId start(const QString& commandLine, int windowState) override;
    bool hasWindow(TaskId task) override;
    void activate(TaskId task, int waitMs = -1) override;
    void sendKeys(const QString& keys) override;
    int windowTimeoutMs() const override { return windowTimeout; }
    void setDesktopOptions(const DesktopOptions& options) override { desktopOptions.append(options); }
    void beginRun() override { ++runsBegun; }
    void endRun() override { ++runsEnded; }

    // Started programs whose command line is in this list fail with the given kind.
    std::optional<LaunchFailure> startFailure;
    // sendKeys fails (with LaunchFailure::Other) for these key strings.
    QStringList failingKeys;
    // A started program has a window after this many hasWindow() polls (0: at once; -1: never).
    int windowAfterPolls = 0;
    int windowTimeout = 200;
    // Called on every event, for tests that act in the middle of a run.
    std::function<void(const ProgramEvent&)> onEvent;

    QList<ProgramEvent> events;
    // The options of each setDesktopOptions() call, and the beginRun() and endRun() calls.
    QList<DesktopOptions> desktopOptions;
    int runsBegun = 0;
    int runsEnded = 0;
    QStringList keysSent() const;
    QStringList commandLines() const;
    // hasWindow() calls since the last start.
    int windowPolls() const { return polls_; }

private:
    bool windowShownNow() const;
    TaskId nextTask_ = 1000;
    int polls_ = 0;
};

} // namespace tw::test
