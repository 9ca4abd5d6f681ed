#pragma once
// Applies the window state of started programs when their windows appear, on a thread of its
// own with its own display connection, so the caller never waits for a window.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace tw::x11 {

class XConnection;

class WindowWatcher {
public:
    WindowWatcher();
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    // Waits up to `timeout` for a window of `task` and applies `windowState` to it. A task
    // without a window by then is dropped silently.
    void watch(pid_t task, int windowState, std::chrono::milliseconds timeout);

private:
    struct Pending {
        pid_t task;
        int windowState;
        std::chrono::steady_clock::time_point deadline;
    };

    void run();
    void wake();

    std::mutex mutex_;
    std::vector<Pending> pending_;
    bool stopping_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace tw::x11
