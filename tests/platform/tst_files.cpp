// Atomic replacement of a file and appending log lines.

#include "platform/files.h"

#include "filecontents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tw;

namespace {

mode_t permissionsOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Limits the size of files this process may write, as a full disk does, for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

class TstFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void replacesContentsAndLeavesNoTemporary();
    void removesTemporariesOfKilledWriters();
    void keepsPermissionsOfTheReplacedFile();
    void newFileIsOwnerOnly();
    void failedWriteKeepsOldFile();
    void failedRenameLeavesNoTemporary();
    void missingFolderFails();
    void appendLineAddsCrLfPerLine();
    void appendLineFailsWithoutFolder();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString path(const char* name) const { return folder_->filePath(QLatin1String(name)); }
};

void TstFiles::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void TstFiles::replacesContentsAndLeavesNoTemporary()
{
    QVERIFY(test::writeFileContents(path("Settings.ini"), "old contents, longer than the new ones\n"));
    QVERIFY(files::writeAtomically(path("Settings.ini"), "new\n"));
    QCOMPARE(test::fileContents(path("Settings.ini")), QByteArray("new\n"));
    QCOMPARE(entriesOf(folder_->path()), QStringList{"Settings.ini"});
}

// A writer killed before its rename leaves its temporary file; the next write removes it.
void TstFiles::removesTemporariesOfKilledWriters()
{
    QVERIFY(test::writeFileContents(path("Settings.ini"), "old\n"));
    QVERIFY(test::writeFileContents(path(".Settings.ini.tmp-a1B2c3"), "half"));
    QVERIFY(test::writeFileContents(path(".Other.ini.tmp-a1B2c3"), "not ours"));
    QVERIFY(files::writeAtomically(path("Settings.ini"), "new\n"));
    QCOMPARE(entriesOf(folder_->path()), (QStringList{".Other.ini.tmp-a1B2c3", "Settings.ini"}));
}

void TstFiles::keepsPermissionsOfTheReplacedFile()
{
    QVERIFY(test::writeFileContents(path("Settings.ini"), "old\n"));
    QVERIFY(QFile::setPermissions(path("Settings.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(files::writeAtomically(path("Settings.ini"), "new\n"));
    QCOMPARE(permissionsOf(path("Settings.ini")), mode_t(0640));
}

void TstFiles::newFileIsOwnerOnly()
{
    QVERIFY(files::writeAtomically(path("Settings.ini"), "[All tasks]\n"));
    QCOMPARE(test::fileContents(path("Settings.ini")), QByteArray("[All tasks]\n"));
    QCOMPARE(permissionsOf(path("Settings.ini")), mode_t(0600));
}

// A write that fails half-way (here: the file size limit, as with a full disk).
void TstFiles::failedWriteKeepsOldFile()
{
    QVERIFY(test::writeFileContents(path("Settings.ini"), "old\n"));
    bool written = true;
    {
        FileSizeLimit limit(1024);
        written = files::writeAtomically(path("Settings.ini"), QByteArray(4096, 'x'));
    }
    QVERIFY(!written);
    QCOMPARE(test::fileContents(path("Settings.ini")), QByteArray("old\n"));
    QCOMPARE(entriesOf(folder_->path()), QStringList{"Settings.ini"});
}

// The rename cannot replace a folder holding a file.
void TstFiles::failedRenameLeavesNoTemporary()
{
    QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("Settings.ini")));
    QVERIFY(test::writeFileContents(path("Settings.ini/inside"), "kept\n"));
    QVERIFY(!files::writeAtomically(path("Settings.ini"), "new\n"));
    QCOMPARE(test::fileContents(path("Settings.ini/inside")), QByteArray("kept\n"));
    QCOMPARE(entriesOf(folder_->path()), QStringList{"Settings.ini"});
}

void TstFiles::missingFolderFails()
{
    QVERIFY(!files::writeAtomically(path("missing/Settings.ini"), "new\n"));
    QVERIFY(!QFile::exists(path("missing")));
}

void TstFiles::appendLineAddsCrLfPerLine()
{
    const QString log = path("TickLog.log");
    QVERIFY(files::appendLine(log, QStringLiteral("Begin Task: Backup at 12/21/96, 10:30:00 AM")));
    QVERIFY(files::appendLine(log, QStringLiteral("End Task:   Backup at 12/21/96, 10:31:00 AM")));
    QVERIFY(files::appendLine(log, QStringLiteral("Begin Task: Überweisung")));
    QCOMPARE(test::fileContents(log), QByteArray("Begin Task: Backup at 12/21/96, 10:30:00 AM\r\n"
                                         "End Task:   Backup at 12/21/96, 10:31:00 AM\r\n"
                                         "Begin Task: \xC3\x9C" "berweisung\r\n"));
}

void TstFiles::appendLineFailsWithoutFolder()
{
    QVERIFY(!files::appendLine(path("missing/TickLog.log"), QStringLiteral("line")));
}

QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
