#include "platform/x11/spawn.h"

#include "platform/errors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tw::x11 {

namespace {

// What the started side reports through the status pipe.
struct Report {
    std::int32_t kind; // ReportStarted, ReportExecFailed, ReportForkFailed
    std::int32_t error;
    std::int64_t pid;
};
constexpr std::int32_t ReportStarted = 1;
constexpr std::int32_t ReportExecFailed = 2;
constexpr std::int32_t ReportForkFailed = 3;

} // namespace

LaunchFailure launchFailureOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
        return LaunchFailure::FileNotFound;
    case ENOMEM:
    case EAGAIN:
        return LaunchFailure::OutOfMemory;
    default:
        return LaunchFailure::Other;
    }
}

namespace {

[[noreturn]] void fail(int error, const std::string& program)
{
    std::string what;
    switch (launchFailureOf(error)) {
    case LaunchFailure::FileNotFound:
        what = error == EISDIR ? "'" + program + "' is a directory, not a program"
                               : "'" + program + "' was not found";
        break;
    case LaunchFailure::OutOfMemory:
        what = "not enough memory to start '" + program + "'";
        break;
    case LaunchFailure::Other:
        what = "'" + program + "' cannot be started: " + std::strerror(error);
        break;
    }
    throw LaunchError(launchFailureOf(error), what);
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file to execute for `program`: as given when it has a slash, else the first executable
// regular file of that name on PATH. Errors as execvp would report them.
std::string resolveProgram(const std::string& program)
{
    if (program.empty())
        fail(ENOENT, program);
    if (program.find('/') != std::string::npos) {
        if (isDirectory(program))
            fail(EISDIR, program);
        return program;
    }
    std::string path;
    if (const char* env = std::getenv("PATH"); env != nullptr) {
        path = env;
    } else {
        const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
        std::string buffer(n, '\0');
        ::confstr(_CS_PATH, buffer.data(), n);
        path = buffer.c_str();
    }
    int error = ENOENT;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.empty())
            dir.assign(1, '.');
        // Appended, not concatenated: GCC 12 at -O3 reports a false -Wrestrict for the latter.
        std::string candidate = dir;
        candidate += '/';
        candidate += program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        error = EACCES; // found, but not executable by us; keep looking as execvp does
    }
    fail(error, program);
}

// Marks every descriptor above standard error close-on-exec. Runs between fork and exec, so
// only async-signal-safe calls.
void closeOnExecAboveStderr()
{
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    struct rlimit limit {};
    int top = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur < static_cast<rlim_t>(top)) {
        top = static_cast<int>(limit.rlim_cur);
    }
    for (int fd = 3; fd < top; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Our environment with `assignments` put in: each replaces the variable of its name, or is
// added after the others.
std::vector<std::string> environmentWith(const QStringList& assignments)
{
    std::vector<std::string> added;
    for (const QString& assignment : assignments)
        added.push_back(QFile::encodeName(assignment).toStdString());
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = nameOf(*entry);
        const bool replaced = std::any_of(added.begin(), added.end(),
                                          [&](const std::string& a) { return nameOf(a) == name; });
        if (!replaced)
            env.emplace_back(*entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

void writeReport(int fd, std::int32_t kind, int error, pid_t pid)
{
    const Report report{kind, error, pid};
    [[maybe_unused]] const ssize_t n = ::write(fd, &report, sizeof report);
}

} // namespace

pid_t spawnDetached(const QStringList& argv, const QStringList& assignments)
{
    const std::string program = QFile::encodeName(argv.value(0)).toStdString();
    const std::string file = resolveProgram(program);

    // Everything the child needs is prepared here: after fork only async-signal-safe calls.
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argv.size()));
    for (const QString& arg : argv)
        args.push_back(QFile::encodeName(arg).toStdString());
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);
    std::vector<std::string> env;
    std::vector<char*> envList;
    char** envp = environ;
    if (!assignments.isEmpty()) {
        env = environmentWith(assignments);
        for (std::string& entry : env)
            envList.push_back(entry.data());
        envList.push_back(nullptr);
        envp = envList.data();
    }

    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        fail(errno, program);

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(status[0]);
        ::close(status[1]);
        fail(error, program);
    }
    if (child == 0) {
        // The intermediate process: a new session, then the program in a grandchild, so
        // that init adopts it and we never have to reap it.
        ::close(status[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            writeReport(status[1], ReportForkFailed, errno, 0);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);

        sigset_t all;
        ::sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &dfl, nullptr);
        closeOnExecAboveStderr(); // the status pipe closes on exec as well
        writeReport(status[1], ReportStarted, 0, ::getpid());
        ::execve(file.c_str(), argp.data(), envp);
        writeReport(status[1], ReportExecFailed, errno, 0);
        ::_exit(127);
    }

    ::close(status[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_t started = 0;
    int error = 0;
    bool forkFailed = false;
    Report report{};
    for (;;) {
        const ssize_t n = ::read(status[0], &report, sizeof report);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof report))
            break;
        if (report.kind == ReportStarted)
            started = static_cast<pid_t>(report.pid);
        else if (report.kind == ReportExecFailed)
            error = report.error;
        else if (report.kind == ReportForkFailed) {
            error = report.error;
            forkFailed = true;
        }
    }
    ::close(status[0]);
    if (forkFailed)
        fail(error == EAGAIN || error == ENOMEM ? error : ENOMEM, program);
    if (error != 0)
        fail(error, program);
    if (started <= 0)
        fail(ECHILD, program);
    return started;
}

} // namespace tw::x11
