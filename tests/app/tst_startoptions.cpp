// The command line, the choice of the program folder and the login entry.

#include "app/autostart.h"
#include "app/startoptions.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tw;

class TstStartOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tickwell"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the program starts
        QTest::addColumn<QString>("home");
        QTest::addColumn<int>("autostart");  // -1 not given, 0 off, 1 on
        QTest::addColumn<QString>("out");    // a part of standard output
        QTest::addColumn<QString>("err");    // a part of standard error

        QTest::newRow("nothing") << QStringList{} << -1 << "" << -1 << "" << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "" << -1 << "Usage: tickwell [--home DIR]" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "" << -1 << "--autostart on|off" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "" << -1 << "Tickwell 1.0.0\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "" << -1 << "Tickwell 1.0.0" << "";
        QTest::newRow("--home DIR") << QStringList{"--home", "/tmp/tasks"} << -1 << "/tmp/tasks" << -1 << ""
                                    << "";
        QTest::newRow("--home=DIR") << QStringList{"--home=/tmp/t2"} << -1 << "/tmp/t2" << -1 << "" << "";
        QTest::newRow("--home empty") << QStringList{"--home="} << 2 << "" << -1 << "" << "--home needs";
        QTest::newRow("--home missing") << QStringList{"--home"} << 2 << "" << -1 << ""
                                        << "tickwell: Missing value after '--home'.";
        QTest::newRow("--autostart on") << QStringList{"--autostart", "on"} << -1 << "" << 1 << "" << "";
        QTest::newRow("--autostart OFF") << QStringList{"--autostart=OFF"} << -1 << "" << 0 << "" << "";
        QTest::newRow("--autostart maybe") << QStringList{"--autostart", "maybe"} << 2 << "" << -1 << ""
                                           << "on or off";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "" << -1 << ""
                                        << "tickwell: Unknown option 'frobnicate'. Try 'tickwell --help'.\n";
        QTest::newRow("--help-all is no option") << QStringList{"--help-all"} << 2 << "" << -1 << ""
                                                 << "Unknown option 'help-all'";
        QTest::newRow("unknown before --help") << QStringList{"-x", "--help"} << 2 << "" << -1 << ""
                                               << "Unknown option 'x'";
        QTest::newRow("stray argument") << QStringList{"tasks.mdb"} << 2 << "" << -1 << ""
                                        << "Unexpected argument 'tasks.mdb'";
        QTest::newRow("Qt's own option passes") << QStringList{"-platform", "offscreen"} << -1 << "" << -1 << ""
                                                << "";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, home);
        QFETCH(int, autostart);
        QFETCH(QString, out);
        QFETCH(QString, err);

        const StartOptions options = parseStartOptions(QStringList{"tickwell"} + arguments);
        QCOMPARE(options.exitCode.value_or(-1), exitCode);
        QCOMPARE(options.home, home);
        QCOMPARE(options.autostart ? int(*options.autostart) : -1, autostart);
        if (out.isEmpty())
            QVERIFY(options.out.isEmpty());
        else
            QVERIFY2(options.out.contains(out), qPrintable(options.out));
        if (err.isEmpty())
            QVERIFY(options.err.isEmpty());
        else
            QVERIFY2(options.err.contains(err), qPrintable(options.err));
        if (exitCode == 2)  // a wrong command line gets one line, not a page
            QVERIFY2(options.err.count(QLatin1Char('\n')) == 1 && options.err.endsWith('\n'), qPrintable(options.err));
    }

    // Every option the help lists is one the program takes; each ends at once or starts.
    void helpListsOnlyWhatIsHandled()
    {
        const QString help = parseStartOptions({"tickwell", "--help"}).out;
        const QString optionsPart = help.section(QStringLiteral("Options:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
        QVERIFY2(!optionsPart.isEmpty(), qPrintable(help));
        static const QRegularExpression optionWord(QStringLiteral("(?:^|[ ,])(-{1,2}[a-z-]+)(?: ([A-Za-z|]+))?"));
        QStringList listed;
        for (const QString& line : optionsPart.split(QLatin1Char('\n'))) {
            const QString columns = line.trimmed().section(QStringLiteral("  "), 0, 0);
            for (auto it = optionWord.globalMatch(QLatin1Char(' ') + columns); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                listed << m.captured(1);
                QStringList arguments{"tickwell", m.captured(1)};
                if (!m.captured(2).isEmpty())
                    arguments << (m.captured(2) == QLatin1String("on|off") ? QStringLiteral("off") : QStringLiteral("/tmp"));
                const StartOptions options = parseStartOptions(arguments);
                QVERIFY2(options.err.isEmpty(), qPrintable(arguments.join(' ') + ": " + options.err));
            }
        }
        QCOMPARE(listed, (QStringList{"--home", "--autostart", "-h", "--help", "-v", "--version"}));
    }

    void programFolder_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("buildTree");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("expected");  // "<exe>" stands for the executable's folder

        QTest::newRow("--home wins") << "/srv/a" << "/srv/b" << true << "" << "/srv/a";
        QTest::newRow("TICKWELL_HOME next") << "" << "/srv/b" << false << "/x" << "/srv/b";
        QTest::newRow("build tree") << "" << "" << true << "/x" << "<exe>";
        QTest::newRow("installed, default data folder") << "" << "" << false << ""
                                                       << "/home/ann/.local/share/tickwell";
        QTest::newRow("installed, XDG_DATA_HOME") << "" << "" << false << "/data/ann" << "/data/ann/tickwell";
        QTest::newRow("installed, relative XDG_DATA_HOME ignored")
            << "" << "" << false << "data" << "/home/ann/.local/share/tickwell";
    }

    void programFolder()
    {
        QFETCH(QString, option);
        QFETCH(QString, variable);
        QFETCH(bool, buildTree);
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);

        QTemporaryDir exe;
        if (buildTree) {
            QFile cache(QDir(exe.path()).filePath("CMakeCache.txt"));
            QVERIFY(cache.open(QIODevice::WriteOnly));
        }
        expected.replace("<exe>", exe.path());
        QCOMPARE(paths::chooseProgramFolder({option, variable, exe.path(), dataHome, "/home/ann"}), expected);
        QCOMPARE(paths::isBuildTree(exe.path()), buildTree);
        QCOMPARE(paths::helpFolderFor(exe.path()),
                 buildTree ? exe.path() : QDir::cleanPath(exe.path() + "/../share/tickwell"));
    }

    void dataFolderIsPrivate()
    {
        QTemporaryDir home;
        const QString folder = paths::userDataFolder("", home.path());
        QVERIFY(paths::makePrivateFolder(folder));
        for (const QString& made : {folder, QFileInfo(folder).absolutePath()}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777u, 0700u);
        }
        QVERIFY(paths::makePrivateFolder(folder));  // an existing folder is fine
    }

    // What the login entry's Exec key holds must split back, by the desktop-entry rules, into the
    // same program and arguments: string unescaping first, then the quoting.
    void execArgumentRoundTrip_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << "/usr/bin/tickwell";
        QTest::newRow("blank") << "/home/ann/My Tasks";
        QTest::newRow("quote and dollar") << "/tmp/a\"b$c";
        QTest::newRow("backslash") << "/tmp/back\\slash";
        QTest::newRow("percent") << "/tmp/100%";
        QTest::newRow("backtick") << "/tmp/`x`";
    }

    void execArgumentRoundTrip()
    {
        QFETCH(QString, argument);
        const QString value = autostart::execArgument(argument);
        // Undo the string escape (\\ -> \), then the quoting, then the doubled percent.
        QString unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\')
                ++i;
            unescaped += value[i];
        }
        QString arg;
        if (unescaped.startsWith('"')) {
            QVERIFY(unescaped.endsWith('"'));
            const QString inner = unescaped.mid(1, unescaped.size() - 2);
            for (qsizetype i = 0; i < inner.size(); ++i) {
                if (inner[i] == '\\' && i + 1 < inner.size())
                    ++i;
                arg += inner[i];
            }
        } else {
            QVERIFY(!unescaped.contains(' '));
            arg = unescaped;
        }
        arg.replace("%%", "%");
        QCOMPARE(arg, argument);
    }

    void autostartEntryWrittenAndRemoved()
    {
        QTemporaryDir home;
        const QString path = autostart::entryPath("", home.path());
        QCOMPARE(path, home.path() + "/.config/autostart/tickwell.desktop");
        QCOMPARE(autostart::entryPath("/cfg", home.path()), QStringLiteral("/cfg/autostart/tickwell.desktop"));

        QCOMPARE(autostart::enable(path, {"/opt/tick well/bin/tickwell", "--home", "/data"}), QString());
        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nExec=\"/opt/tick well/bin/tickwell\" --home /data\n"));
        // A login after the program was removed skips the entry.
        QVERIFY(text.contains("\nTryExec=/opt/tick well/bin/tickwell\n"));
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        entry.close();
        QCOMPARE(autostart::enable(path, {"/usr/bin/tickwell"}), QString());  // replaced, not added
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray replaced = entry.readAll();
        QVERIFY(replaced.contains("\nExec=/usr/bin/tickwell\n"));
        QVERIFY(replaced.contains("\nTryExec=/usr/bin/tickwell\n"));

        QCOMPARE(autostart::disable(path), QString());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(autostart::disable(path), QString());  // already off
    }

    void autostartFailureIsReported()
    {
        QTemporaryDir home;
        QFile blocker(home.path() + "/.config");
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
        blocker.close();
        const QString path = autostart::entryPath("", home.path());
        QVERIFY(!autostart::enable(path, {"/usr/bin/tickwell"}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstStartOptions)
#include "tst_startoptions.moc"
