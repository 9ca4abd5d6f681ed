#pragma once
// A full disk, for tests: while a FileSizeLimit lives, every write that would make a file of
// this process larger than the limit fails (EFBIG), as writes fail on a full disk.

#include <QtGlobal>

#include <sys/resource.h>

namespace tw::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace tw::test
