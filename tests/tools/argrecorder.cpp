// argrecorder: writes the arguments it was started with to a file, so that a test can check
// how a command line arrived at a program.
//
// Usage:
//   ARGRECORDER_OUT=FILE argrecorder [ARG...]   records every ARG
//   argrecorder FILE [ARG...]                   without ARGRECORDER_OUT: the first argument
//                                               names the file, the ARGs after it are recorded
//
// FILE gets one argument per line, each ended by '\n' (argv[0] is not recorded). With
// ARGRECORDER_NUL=1 every argument is ended by '\0' instead, so arguments that hold line
// breaks survive. The file is replaced atomically (written beside it, then renamed), so a
// reader never sees half of it; with ARGRECORDER_APPEND=1 the record is appended instead,
// one write per run, which lets a test count runs. Exit status 0, or 2 when FILE cannot be
// written (or none is named).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool flag(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("ARGRECORDER_OUT");
    int first = 1;
    std::string file;
    if (env != nullptr && *env != '\0') {
        file = env;
    } else if (argc > 1) {
        file = argv[1];
        first = 2;
    } else {
        std::fputs("argrecorder: no file named (ARGRECORDER_OUT or the first argument)\n", stderr);
        return 2;
    }

    const char end = flag("ARGRECORDER_NUL") ? '\0' : '\n';
    std::string record;
    for (int i = first; i < argc; ++i) {
        record += argv[i];
        record += end;
    }

    if (flag("ARGRECORDER_APPEND")) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && writeAll(fd, record);
        if (fd >= 0)
            ::close(fd);
        return ok ? 0 : 2;
    }
    const std::string temporary = file + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 2;
    const bool ok = writeAll(fd, record) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return 2;
    }
    return 0;
}
