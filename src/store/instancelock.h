#pragma once
// One Tickwell per program folder: an advisory lock on a file in the folder, held for the
// program's life and released by the system when the process ends, also after a crash.

#include <QString>

namespace tw {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of `folder`. Returns false when another process holds it or the lock
    // file cannot be opened.
    bool acquire(const QString& folder);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace tw
