#include "store/instancelock.h"

#include "platform/paths.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tw {

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const QString& folder) {
    release();
    const QByteArray path = QFile::encodeName(paths::inFolder(folder, paths::kLockFile));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace tw
