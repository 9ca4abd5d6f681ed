// The real program's command line: --version, --help and wrong options end at once without a
// display and without touching a file; --autostart writes and removes the login entry.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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
    void init() { QVERIFY(home_.isValid()); }

    void endsAtOnceTouchingNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("Tickwell 1.0.0\n") << QByteArray();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("--autostart <on|off>") << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray() << QByteArray("Usage:");
        QTest::newRow("bad autostart") << QStringList{"--autostart", "sometimes"} << 2 << QByteArray()
                                       << QByteArray("on or off");
    }

    void endsAtOnceTouchingNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        const Run run = tickwell(arguments, /*withHomeVariable=*/true);
        QCOMPARE(run.exitCode, exitCode);
        if (out.isEmpty())
            QVERIFY(run.out.isEmpty());
        else
            QVERIFY2(run.out.contains(out), run.out.constData());
        if (err.isEmpty())
            QVERIFY(run.err.isEmpty());
        else
            QVERIFY2(run.err.contains(err), run.err.constData());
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
        // Only the entry was written: no task list, no settings.
        QCOMPARE(filesBelow(home_.path()),
                 (QStringList{"config", "config/autostart", "config/autostart/tickwell.desktop"}));

        run = tickwell({"--autostart", "off"}, false);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFileInfo::exists(entry));
    }

private:
    // Runs the program with a fresh HOME, XDG folders inside it, no display, and optionally
    // TICKWELL_HOME pointing into it.
    Run tickwell(const QStringList& arguments, bool withHomeVariable) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("TICKWELL_HOME");
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        if (withHomeVariable)
            env.insert("TICKWELL_HOME", home_.path() + "/tasks");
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

    QTemporaryDir home_;
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
