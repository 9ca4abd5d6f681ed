#include "platform/x11/windowwatcher.h"

#include "platform/errors.h"
#include "platform/x11/windows.h"
#include "platform/x11/xconnection.h"

#include <algorithm>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tw::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// Windows are looked for on every root event and at least this often.
constexpr std::chrono::milliseconds rescanInterval(25);
// How long the watcher waits for the window manager to hand the focus over.
constexpr int focusWaitMs = 1000;

} // namespace

WindowWatcher::WindowWatcher() = default;

WindowWatcher::~WindowWatcher()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void WindowWatcher::watch(pid_t task, int windowState, std::chrono::milliseconds timeout)
{
    const std::lock_guard lock(mutex_);
    pending_.push_back(Pending{task, windowState, Clock::now() + timeout});
    if (!thread_.joinable()) {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    wake();
}

void WindowWatcher::wake()
{
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void WindowWatcher::run()
{
    std::unique_ptr<XConnection> conn;
    for (;;) {
        std::vector<Pending> work;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            work = pending_;
        }

        if (!work.empty() && (!conn || conn->broken())) {
            conn.reset();
            try {
                conn = XConnection::open();
                XSelectInput(conn->display(), conn->root(),
                             SubstructureNotifyMask | PropertyChangeMask);
                XFlush(conn->display());
            } catch (const LaunchError&) {
                // No display: no window can appear, so there is nothing to apply.
                const std::lock_guard lock(mutex_);
                pending_.clear();
                continue;
            }
        }

        std::vector<pid_t> done;
        const auto now = Clock::now();
        for (const Pending& p : work) {
            const Window window = findProgramWindow(*conn, p.task);
            if (window != None) {
                applyWindowState(*conn, window, p.windowState, focusWaitMs);
                done.push_back(p.task);
            } else if (now >= p.deadline) {
                done.push_back(p.task);
            }
        }

        auto timeout = std::chrono::milliseconds(-1);
        {
            const std::lock_guard lock(mutex_);
            std::erase_if(pending_, [&done](const Pending& p) {
                return std::find(done.begin(), done.end(), p.task) != done.end();
            });
            if (!pending_.empty())
                timeout = rescanInterval;
        }

        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {conn ? ConnectionNumber(conn->display()) : -1,
                                                 POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(timeout.count()));
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        if (conn && !conn->broken()) {
            // Root events only wake the watcher; the scan above reads the current state.
            while (XPending(conn->display()) > 0) {
                XEvent event;
                XNextEvent(conn->display(), &event);
            }
        }
    }
}

} // namespace tw::x11
