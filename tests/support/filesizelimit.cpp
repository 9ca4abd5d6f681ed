#include "filesizelimit.h"

#include <csignal>

namespace tw::test {

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    // Past the limit the kernel also sends SIGXFSZ, which would end the test; the failed
    // write is what the test wants to see.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        qFatal("cannot read the file size limit");
    rlimit limit = previous_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        qFatal("cannot set the file size limit");
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace tw::test
