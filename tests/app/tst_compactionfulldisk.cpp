// Compaction at the start on a file system that is really full: a small tmpfs of the test's
// own, mounted in a mount namespace of its own (a user namespace too when not run as root), so
// that nothing outside the test sees it. The original task list stays byte for byte as it was,
// no copy is left, the user is told once that the disk is full, and the program starts.

#include "app/startup.h"
#include "appfixture.h"
#include "filecontents.h"
#include "ui_frmMain.h"
#include "views/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace tw;
using tw::test::AppFixture;

namespace {

char gMountPoint[] = "/tmp/tickwell-fulldisk-XXXXXX";

bool writeProcFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
    return ::close(fd) == 0 && written;
}

// Enters a mount namespace of our own and mounts a 1 MiB tmpfs at gMountPoint. Must run while
// the process has one thread. Returns an error text, empty on success.
std::string mountSmallFileSystem() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
        char map[64];
        std::snprintf(map, sizeof map, "%u %u 1", static_cast<unsigned>(uid), static_cast<unsigned>(uid));
        if (!writeProcFile("/proc/self/setgroups", "deny") || !writeProcFile("/proc/self/uid_map", map))
            return "cannot map the user into its namespace";
        std::snprintf(map, sizeof map, "%u %u 1", static_cast<unsigned>(gid), static_cast<unsigned>(gid));
        if (!writeProcFile("/proc/self/gid_map", map))
            return "cannot map the group into its namespace";
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making the mounts private: ") + std::strerror(errno);
    if (!::mkdtemp(gMountPoint))
        return std::string("mkdtemp: ") + std::strerror(errno);
    if (::mount("tickwell-test", gMountPoint, "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
        return std::string("mounting a tmpfs: ") + std::strerror(errno);
    return {};
}

// Fills the file system of `folder` up to its last few blocks with one file.
bool fillUpTo(const QString& folder, qint64 leaveBytes) {
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // Give back what the start needs for its lock file, but far less than a copy of the list.
    return filler.resize(std::max<qint64>(0, filler.size() - leaveBytes));
}

} // namespace

class CompactionFullDiskTest : public QObject {
    Q_OBJECT
private slots:
    void fullFileSystemKeepsTheOriginalAndStarts() {
        AppFixture app;
        QVERIFY2(app.folder.path().startsWith(QLatin1String(gMountPoint)), qPrintable(app.folder.path()));
        QStringList names;
        for (int i = 0; i < 600; ++i)
            names << QStringLiteral("a task with a name long enough to fill a few pages %1").arg(i);
        app.folder.addNamed(names);
        QVERIFY(QFile(app.folder.databasePath()).size() > 64 * 1024);
        QVERIFY(fillUpTo(QString::fromLatin1(gMountPoint), 16 * 1024));
        const QByteArray before = test::fileContents(app.folder.databasePath());

        QVERIFY(app.start());
        QCOMPARE(app.dialogs.messages.size(), 1);
        QCOMPARE(app.dialogs.messages[0].text,
                 QString::fromLatin1(kCompactionFailedMessage).arg(QStringLiteral("the disk is full")));
        QCOMPARE(test::fileContents(app.folder.databasePath()), before);
        QVERIFY(!QFile::exists(app.folder.file("Tasksnew.MDB")));
        QVERIFY(app.main().isVisible());
        QCOMPARE(app.main().controls().dblName->model()->rowCount(), names.size());
    }
};

int main(int argc, char** argv) {
    const std::string failure = mountSmallFileSystem();
    if (!failure.empty()) {
        std::fprintf(stderr, "FAIL: no small file system for the test: %s\n", failure.c_str());
        return 1;
    }
    // Every temporary folder of the test lies on the small file system.
    setenv("TMPDIR", gMountPoint, 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        CompactionFullDiskTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    ::umount(gMountPoint);
    ::rmdir(gMountPoint);
    return result;
}

#include "tst_compactionfulldisk.moc"
