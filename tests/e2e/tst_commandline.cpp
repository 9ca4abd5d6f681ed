// The real program's command line: --version, --help and wrong options end at once, with or
// without a display, without touching a file; --autostart writes and removes the login entry.

#include "xserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

class TstCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { x_ = std::make_unique<tw::test::XServer>(); }
    void cleanupTestCase() { x_.reset(); }
    void init() { QVERIFY(home_.isValid()); }

    void endsAtOnceTouchingNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        for (const bool display : {false, true}) {
            const char* where = display ? "with a display" : "without a display";
            QTest::addRow("--version, %s", where)
                << QStringList{"--version"} << display << 0 << QByteArray("Tickwell 1.0.0\n") << QByteArray();
            QTest::addRow("--help, %s", where) << QStringList{"--help"} << display << 0
                                               << QByteArray("Usage: tickwell [--home DIR]") << QByteArray();
            QTest::addRow("--help-all, %s", where)
                << QStringList{"--help-all"} << display << 2 << QByteArray()
                << QByteArray("tickwell: Unknown option 'help-all'. Try 'tickwell --help'.\n");
            QTest::addRow("unknown option, %s", where)
                << QStringList{"--bogus"} << display << 2 << QByteArray()
                << QByteArray("tickwell: Unknown option 'bogus'. Try 'tickwell --help'.\n");
            QTest::addRow("bad autostart, %s", where) << QStringList{"--autostart", "sometimes"} << display << 2
                                                      << QByteArray() << QByteArray("on or off");
        }
    }

    void endsAtOnceTouchingNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        const Run run = tickwell(arguments, /*withHomeVariable=*/true, withDisplay);
        QCOMPARE(run.exitCode, exitCode);
        if (out.isEmpty())
            QVERIFY(run.out.isEmpty());
        else
            QVERIFY2(run.out.contains(out), run.out.constData());
        if (err.isEmpty())
            QVERIFY(run.err.isEmpty());
        else
            QVERIFY2(run.err.contains(err), run.err.constData());
        if (exitCode == 2)
            QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(filesBelow(home_.path()), QStringList());
    }

    void autostartOnAndOff() {
        const QString entry = home_.path() + "/config/autostart/tickwell.desktop";
        Run run = tickwell({"--home", home_.path() + "/my tasks", "--autostart", "on"}, false);
        QCOMPARE(run.exitCode, 0);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        file.close();
        const QByteArray exec = "Exec=" + QFileInfo(TICKWELL_BINARY).canonicalFilePath().toUtf8() + " --home \"" +
                                home_.path().toUtf8() + "/my tasks\"\n";
        QVERIFY2(text.contains(exec), text.constData());
        const QByteArray tryExec = "TryExec=" + QFileInfo(TICKWELL_BINARY).canonicalFilePath().toUtf8() + "\n";
        QVERIFY2(text.contains(tryExec), text.constData());
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.waitForFinished(20000), "desktop-file-validate is missing (scripts/setup.sh installs it)");
        QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
                 validate.readAllStandardOutput() + validate.readAllStandardError());
        // Only the entry was written: no task list, no settings.
        QCOMPARE(filesBelow(home_.path()),
                 (QStringList{"config", "config/autostart", "config/autostart/tickwell.desktop"}));

        run = tickwell({"--autostart", "off"}, false);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFileInfo::exists(entry));
    }

private:
    // Runs the program with a fresh HOME, XDG folders inside it, optionally TICKWELL_HOME
    // pointing into it, and no display unless `withDisplay` gives it the test's X server.
    Run tickwell(const QStringList& arguments, bool withHomeVariable, bool withDisplay = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("TICKWELL_HOME");
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        if (withHomeVariable)
            env.insert("TICKWELL_HOME", home_.path() + "/tasks");
        if (withDisplay)
            env.insert("DISPLAY", x_->display());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TICKWELL_BINARY), arguments);
        Run run;
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    std::unique_ptr<tw::test::XServer> x_;
    QTemporaryDir home_;
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
