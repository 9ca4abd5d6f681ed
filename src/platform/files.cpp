#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::files {

namespace {

// Closes a descriptor when it goes out of scope (unless released).
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a late write error shows here).
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    auto left = static_cast<size_t>(data.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool syncDescriptor(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Flushes the folder entry of `path`, so that a rename in it survives a power loss.
bool syncFolderOf(const QString& path)
{
    Descriptor folder(::open(nativePath(QFileInfo(path).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;
    // Some file systems cannot flush a folder; the rename is then as safe as it gets.
    return syncDescriptor(folder.get()) || errno == EINVAL;
}

QString temporaryPrefix(const QFileInfo& target)
{
    return QLatin1Char('.') + target.fileName() + QLatin1String(".tmp-");
}

// Removes the temporary files that writers killed before their rename left beside `path`.
void removeLeftoverTemporaries(const QString& path)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    const QString prefix = temporaryPrefix(target);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(prefix) && name.size() == prefix.size() + 6)
            folder.remove(name);
    }
}

// A new, empty, uniquely named file beside `path` (owner-only until chmodded).
int createTemporaryBeside(const QString& path, QByteArray& temporaryName)
{
    const QFileInfo target(path);
    temporaryName = nativePath(target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target)
                               + QLatin1String("XXXXXX"));
    return ::mkostemp(temporaryName.data(), O_CLOEXEC);
}

// The new file gets the permissions of the one it replaces.
bool copyPermissionsOf(const QString& path, int fd)
{
    struct stat existing {};
    if (::stat(nativePath(path).constData(), &existing) != 0)
        return errno == ENOENT;
    return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

} // namespace

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    removeLeftoverTemporaries(path);
    QByteArray temporaryName;
    Descriptor temporary(createTemporaryBeside(path, temporaryName));
    if (!temporary.valid())
        return false;
    const bool written = copyPermissionsOf(path, temporary.get()) && writeAll(temporary.get(), contents)
        && syncDescriptor(temporary.get());
    if (!temporary.close() || !written) {
        ::unlink(temporaryName.constData());
        return false;
    }
    if (!replaceFile(QFile::decodeName(temporaryName), path)) {
        ::unlink(temporaryName.constData());
        return false;
    }
    return true;
}

bool syncFile(const QString& path)
{
    Descriptor file(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC));
    return file.valid() && syncDescriptor(file.get()) && file.close();
}

bool replaceFile(const QString& from, const QString& to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        return false;
    return syncFolderOf(to);
}

bool appendLine(const QString& path, const QString& line, int* error)
{
    const auto failed = [error] {
        if (error)
            *error = errno;
        return false;
    };
    Descriptor file(::open(nativePath(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                           S_IRUSR | S_IWUSR));
    if (!file.valid())
        return failed();
    // One write, so that the line is never split by another writer's line.
    if (!writeAll(file.get(), line.toUtf8() + "\r\n")) {
        const int writeError = errno;
        file.close();
        errno = writeError;
        return failed();
    }
    return file.close() || failed();
}

} // namespace tw::files
