// Starting programs: how a command line is split and arrives as the program's argv (no shell
// sees it), PATH lookup, the three failure kinds, and that a started program is detached.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/x11/commandline.h"
#include "platform/x11/spawn.h"
#include "platform/x11/x11programs.h"
#include "x11testing.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using tw::LaunchFailure;

namespace {

// The fields after the command name of /proc/PID/stat: state, ppid, pgrp, session, ...
QStringList statFields(qint64 pid)
{
    const QByteArray stat = tw::test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QStringList()
                     : QString::fromLatin1(stat.mid(close + 2)).split(QLatin1Char(' '));
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void splits_data();
    void splits();
    void argumentsArriveUnchanged_data();
    void argumentsArriveUnchanged();
    void malformedCommandLines_data();
    void malformedCommandLines();
    void programIsLookedUpOnPath();
    void failures_data();
    void failures();
    void memoryErrorsAreOutOfMemory_data();
    void memoryErrorsAreOutOfMemory();
    void startedProgramIsDetached();
    void startedProgramLeavesNoZombie();
    void windowTimeoutSetting_data();
    void windowTimeoutSetting();

private:
    QTemporaryDir dir_;
    std::unique_ptr<tw::Programs> programs_;
    QByteArray savedPath_;
};

void TestProgramStart::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Starting needs no display; none is used, so no window state is applied anywhere.
    qunsetenv("DISPLAY");
    qputenv("ARGRECORDER_NUL", "1");
    savedPath_ = qgetenv("PATH");
    programs_ = tw::makeX11Programs();
}

void TestProgramStart::cleanupTestCase()
{
    qputenv("PATH", savedPath_);
}

void TestProgramStart::splits_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("one word") << "prog" << QStringList{"prog"};
    QTest::newRow("blanks around") << "  prog \t a   b  " << QStringList{"prog", "a", "b"};
    QTest::newRow("single quotes") << "prog 'a b'" << QStringList{"prog", "a b"};
    QTest::newRow("double quotes") << "prog \"c d\"" << QStringList{"prog", "c d"};
    QTest::newRow("backslash blank") << "prog a\\ b" << QStringList{"prog", "a b"};
    QTest::newRow("escaped quote in double quotes") << "prog \"a\\\"b\"" << QStringList{"prog", "a\"b"};
    QTest::newRow("escaped backslash in double quotes") << "prog \"a\\\\b\"" << QStringList{"prog", "a\\b"};
    QTest::newRow("other backslash in double quotes") << "prog \"a\\nb\"" << QStringList{"prog", "a\\nb"};
    QTest::newRow("backslash in single quotes") << "prog 'a\\b'" << QStringList{"prog", "a\\b"};
    QTest::newRow("empty single quotes") << "prog ''" << QStringList{"prog", ""};
    QTest::newRow("empty double quotes") << "prog \"\" x" << QStringList{"prog", "", "x"};
    QTest::newRow("quotes join a word") << "prog a\"b c\"'d'e" << QStringList{"prog", "ab cde"};
    QTest::newRow("quote inside single quotes") << "prog 'it'\\''s'" << QStringList{"prog", "it's"};
    QTest::newRow("line break inside quotes") << "prog 'a\nb'" << QStringList{"prog", "a\nb"};
    QTest::newRow("shell characters are plain")
        << "prog ; ls | cat > out < in && x || y & $(rm -rf /) `id` * ~ #c"
        << QStringList{"prog", ";", "ls", "|", "cat", ">", "out", "<", "in", "&&", "x", "||",
                       "y", "&", "$(rm", "-rf", "/)", "`id`", "*", "~", "#c"};
    QTest::newRow("no variable expansion") << "prog $HOME \"$PATH\" \"\\$X\""
                                           << QStringList{"prog", "$HOME", "$PATH", "$X"};
    QTest::newRow("redirection glued to words") << "prog a>b 2>&1"
                                                << QStringList{"prog", "a>b", "2>&1"};
    QTest::newRow("non-ASCII") << QString::fromUtf8("prog é €α")
                               << QStringList{"prog", QString::fromUtf8("é"), QString::fromUtf8("€α")};
}

void TestProgramStart::splits()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, words);
    QCOMPARE(tw::x11::splitCommandLine(commandLine), words);
}

void TestProgramStart::argumentsArriveUnchanged_data()
{
    splits_data();
}

void TestProgramStart::argumentsArriveUnchanged()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, words);
    // The same lines with the recorder as the program: its argv is exactly the words.
    const QString out = dir_.filePath(QStringLiteral("args-%1").arg(QTest::currentDataTag()));
    QString line = commandLine.trimmed();
    line.replace(0, 4, tw::test::toolPath(QStringLiteral("argrecorder")) + QLatin1Char(' ')
                           + tw::test::quotedArg(out));

    const tw::TaskId task = programs_->start(line, tw::WindowNormal);
    QVERIFY(task > 0);

    QVERIFY(tw::test::waitUntil([&] { return QFile::exists(out); }));
    const QByteArray recorded = tw::test::readFile(out);
    QByteArray expected;
    for (qsizetype i = 1; i < words.size(); ++i)
        expected += words[i].toUtf8() + '\0';
    QCOMPARE(recorded, expected);
}

void TestProgramStart::malformedCommandLines_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "empty";
    QTest::newRow("only blanks") << " \t " << "empty";
    QTest::newRow("open single quote") << "prog 'abc" << "single quote";
    QTest::newRow("open double quote") << "prog \"abc" << "double quote";
    QTest::newRow("escaped closing quote") << "prog \"abc\\\"" << "double quote";
    QTest::newRow("trailing backslash") << "prog abc\\" << "backslash";
}

void TestProgramStart::malformedCommandLines()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, message);
    try {
        programs_->start(commandLine, tw::WindowNormal);
        QFAIL("no LaunchError");
    } catch (const tw::LaunchError& e) {
        QCOMPARE(e.kind(), LaunchFailure::Other);
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
}

void TestProgramStart::programIsLookedUpOnPath()
{
    // Two folders on PATH: the first holds a same-named file that is not executable, which is
    // passed over as execvp does; the second the real program.
    const QString first = dir_.filePath(QStringLiteral("bin1"));
    const QString second = dir_.filePath(QStringLiteral("bin2"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    const QString name = QStringLiteral("tw-recorder-on-path");
    QFile blocker(first + QLatin1Char('/') + name);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a program");
    blocker.close();
    QVERIFY(QFile::link(tw::test::toolPath(QStringLiteral("argrecorder")),
                        second + QLatin1Char('/') + name));
    qputenv("PATH", (first + QLatin1Char(':') + second + QLatin1Char(':')).toLocal8Bit() + savedPath_);

    const QString out = dir_.filePath(QStringLiteral("path-args"));
    programs_->start(name + QLatin1Char(' ') + tw::test::quotedArg(out) + QStringLiteral(" found"),
                     tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return QFile::exists(out); }));
    QCOMPARE(tw::test::readFile(out), QByteArray("found\0", 6));
    qputenv("PATH", savedPath_);
}

void TestProgramStart::failures_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("kind");

    const QString plain = dir_.filePath(QStringLiteral("plain.txt"));
    QFile text(plain);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just text\n");
    text.close();
    const QString garbage = dir_.filePath(QStringLiteral("garbage"));
    QFile bad(garbage);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(64, '\x07'));
    bad.close();
    QVERIFY(bad.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const auto fileNotFound = static_cast<int>(LaunchFailure::FileNotFound);
    const auto other = static_cast<int>(LaunchFailure::Other);
    QTest::newRow("missing file") << dir_.filePath(QStringLiteral("missing")) << fileNotFound;
    QTest::newRow("missing folder") << QStringLiteral("/no/such/folder/prog") << fileNotFound;
    QTest::newRow("not on PATH") << QStringLiteral("tw-no-such-program-anywhere") << fileNotFound;
    QTest::newRow("a folder") << dir_.path() << fileNotFound;
    QTest::newRow("a folder with arguments") << dir_.path() + QStringLiteral(" a b") << fileNotFound;
    QTest::newRow("a file as a folder") << plain + QStringLiteral("/prog") << fileNotFound;
    QTest::newRow("not executable") << plain << other;
    QTest::newRow("no executable format") << garbage << other;
    QTest::newRow("argument too long")
        << QStringLiteral("true ") + QString(200000, QLatin1Char('x')) << other;
}

void TestProgramStart::failures()
{
    QFETCH(QString, commandLine);
    QFETCH(int, kind);
    try {
        const tw::TaskId task = programs_->start(commandLine, tw::WindowNormal);
        QFAIL(qPrintable(QStringLiteral("started as %1").arg(task)));
    } catch (const tw::LaunchError& e) {
        QCOMPARE(static_cast<int>(e.kind()), kind);
    }
}

void TestProgramStart::memoryErrorsAreOutOfMemory_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("kind");
    // fork and exec report a lack of memory or of processes this way; no test can cause them
    // for real without starving the machine.
    QTest::newRow("ENOMEM") << ENOMEM << static_cast<int>(LaunchFailure::OutOfMemory);
    QTest::newRow("EAGAIN") << EAGAIN << static_cast<int>(LaunchFailure::OutOfMemory);
    QTest::newRow("EACCES") << EACCES << static_cast<int>(LaunchFailure::Other);
    QTest::newRow("ENOENT") << ENOENT << static_cast<int>(LaunchFailure::FileNotFound);
}

void TestProgramStart::memoryErrorsAreOutOfMemory()
{
    QFETCH(int, error);
    QFETCH(int, kind);
    QCOMPARE(static_cast<int>(tw::x11::launchFailureOf(error)), kind);
}

void TestProgramStart::startedProgramIsDetached()
{
    // A file of ours open without close-on-exec, which the program must not get.
    const QString marker = dir_.filePath(QStringLiteral("inherited-marker"));
    const int leak = ::open(QFile::encodeName(marker).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(leak > 2);
    const auto holdsMarker = [&marker](qint64 pid) {
        const QString fdDir = QStringLiteral("/proc/%1/fd/").arg(pid);
        for (const QString& fd : QDir(fdDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
            if (QFile::symLinkTarget(fdDir + fd) == marker)
                return true;
        }
        return false;
    };
    QVERIFY(holdsMarker(::getpid())); // the check sees an open marker

    const tw::TaskId task = programs_->start(QStringLiteral("sleep 30"), tw::WindowNormal);
    ::close(leak);

    // start() returned while the program runs, and it runs as the process it named.
    const QStringList fields = statFields(task);
    QVERIFY(fields.size() > 3);
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(task)),
             QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath());
    QVERIFY2(fields[1].toLongLong() != ::getpid(), "the program is our child");
    // Another session than ours: the end of our session (a closed terminal) does not end it.
    QVERIFY(fields[3].toLongLong() != ::getsid(0));
    for (int i = 0; i < 20; ++i) {
        QVERIFY2(!holdsMarker(task), "the program inherited an open file");
        QThread::msleep(10);
    }
    ::kill(static_cast<pid_t>(task), SIGKILL);
}

void TestProgramStart::startedProgramLeavesNoZombie()
{
    const tw::TaskId task = programs_->start(QStringLiteral("true"), tw::WindowNormal);
    QVERIFY(task > 0);
    // We never have a child left to reap, running or ended.
    QVERIFY(tw::test::waitUntil([] {
        errno = 0;
        return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    }, 2000));
}

void TestProgramStart::windowTimeoutSetting_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("timeout");
    QTest::newRow("unset") << QByteArray() << 10000;
    QTest::newRow("set") << QByteArray("2500") << 2500;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("not a number") << QByteArray("soon") << 10000;
    QTest::newRow("negative") << QByteArray("-5") << 10000;
}

void TestProgramStart::windowTimeoutSetting()
{
    QFETCH(QByteArray, value);
    QFETCH(int, timeout);
    if (value.isNull())
        qunsetenv("TICKWELL_WINDOW_TIMEOUT_MS");
    else
        qputenv("TICKWELL_WINDOW_TIMEOUT_MS", value);
    QCOMPARE(tw::makeX11Programs()->windowTimeoutMs(), timeout);
    qunsetenv("TICKWELL_WINDOW_TIMEOUT_MS");
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
