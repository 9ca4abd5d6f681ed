#include "platform/x11/x11programs.h"

#include "platform/keysyntax.h"
#include "platform/wayland/session.h"
#include "platform/x11/commandline.h"
#include "platform/x11/keytyper.h"
#include "platform/x11/spawn.h"
#include "platform/x11/windowwatcher.h"
#include "platform/x11/windows.h"
#include "platform/x11/xconnection.h"

#include <QByteArray>

#include <chrono>
#include <string>
#include <thread>

namespace tw {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int defaultWindowTimeoutMs = 10000;
// How long activation waits for the window manager to hand the focus over.
constexpr int focusWaitMs = 1000;
// A program takes keys only a moment after its window got the focus (Tk drops them until it
// has dealt with the focus change), so activation returns once the window has kept the focus
// this long.
constexpr int focusSettleMs = 250;

int windowTimeoutSetting()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("TICKWELL_WINDOW_TIMEOUT_MS", &ok);
    return ok && value >= 0 ? value : defaultWindowTimeoutMs;
}

std::string processName(TaskId task)
{
    return "the program started as process " + std::to_string(task);
}

class X11Programs final : public Programs {
public:
    X11Programs() : timeoutMs_(windowTimeoutSetting()) {}

    ~X11Programs() override
    {
        typer_.reset(); // before its connection
        conn_.reset();
    }

    TaskId start(const QString& commandLine, int windowState) override
    {
        QStringList argv;
        try {
            argv = x11::splitCommandLine(commandLine);
        } catch (const x11::CommandLineError& e) {
            throw LaunchError(LaunchFailure::Other, e.what());
        }
        // In a Wayland session the program is asked for an X11 window, which we can find,
        // activate and type into; elsewhere it gets our environment as it is.
        const QStringList assignments = options_.startUnderX11 && wayland::isWaylandSession()
                                            ? wayland::x11ToolkitVariables()
                                            : QStringList();
        const pid_t pid = x11::spawnDetached(argv, assignments);
        watcher_.watch(pid, windowState, std::chrono::milliseconds(timeoutMs_));
        return pid;
    }

    bool hasWindow(TaskId task) override
    {
        x11::XConnection* conn = connectionOrNull();
        return conn != nullptr && x11::findProgramWindow(*conn, static_cast<pid_t>(task)) != None;
    }

    void activate(TaskId task, int waitMs) override
    {
        x11::XConnection& conn = connection();
        const auto deadline =
            Clock::now() + std::chrono::milliseconds(waitMs < 0 ? timeoutMs_ : waitMs);
        for (;;) {
            const Window window = x11::findProgramWindow(conn, static_cast<pid_t>(task));
            conn.checkAlive();
            if (window != None) {
                // Once more when the focus moves away while the window settles.
                const auto focused = [&] {
                    return x11::activateWindow(conn, window, focusWaitMs)
                        && x11::keepsFocus(conn, window, focusSettleMs);
                };
                if (!focused() && !focused()) {
                    conn.checkAlive();
                    throw LaunchError(LaunchFailure::Other,
                                      "The window of " + processName(task)
                                          + " could not be given the focus.");
                }
                activated_ = window;
                return;
            }
            if (Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw LaunchError(LaunchFailure::Other, processName(task) + " has no window.");
    }

    void sendKeys(const QString& keys) override
    {
        const std::vector<KeyStroke> strokes = parseKeySyntax(keys);
        x11::XConnection& conn = connection();
        if (!typer_)
            typer_ = std::make_unique<x11::KeyTyper>(conn, std::chrono::milliseconds(timeoutMs_));
        // The keys go to the window activated just before, else to the one that took the
        // run's first keys, else to the one focused now; typing stops when that window loses
        // the focus.
        const x11::KeyTyper::Target target =
            activated_ != None ? x11::KeyTyper::Target{activated_} : runTarget_;
        activated_ = None;
        const x11::KeyTyper::Target typedInto = typer_->type(strokes, target);
        if (inRun_)
            runTarget_ = typedInto;
    }

    int windowTimeoutMs() const override { return timeoutMs_; }

    void setDesktopOptions(const DesktopOptions& options) override { options_ = options; }

    void beginRun() override
    {
        inRun_ = true;
        runTarget_ = {};
    }

    void endRun() override
    {
        inRun_ = false;
        runTarget_ = {};
    }

private:
    // Our connection, opened again when the server went away. Throws LaunchError.
    x11::XConnection& connection()
    {
        if (conn_ && conn_->broken()) {
            activated_ = None;
            runTarget_ = {};
            typer_.reset();
            conn_.reset();
        }
        if (!conn_)
            conn_ = x11::XConnection::open();
        return *conn_;
    }

    x11::XConnection* connectionOrNull()
    {
        try {
            x11::XConnection& conn = connection();
            return conn.broken() ? nullptr : &conn;
        } catch (const LaunchError&) {
            return nullptr;
        }
    }

    const int timeoutMs_;
    DesktopOptions options_;
    std::unique_ptr<x11::XConnection> conn_;
    std::unique_ptr<x11::KeyTyper> typer_;
    Window activated_ = None; // by the last activate(), for the next sendKeys()
    bool inRun_ = false;
    x11::KeyTyper::Target runTarget_; // the window the run's keys went to
    x11::WindowWatcher watcher_;
};

} // namespace

std::unique_ptr<Programs> makeX11Programs()
{
    return std::make_unique<X11Programs>();
}

} // namespace tw
