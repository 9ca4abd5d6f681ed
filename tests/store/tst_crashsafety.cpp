// Killing the program at any moment of a commit, a compaction or a settings write must leave
// one intact database holding every committed record in order, and a complete Settings.ini.
//
// The test runs itself as the child ("--child <folder>"), which commits records, compacts the
// database and rewrites Settings.ini in a loop, printing what it has finished. The parent
// kills it at random moments and checks the files as the next start would find them.

#include "platform/database.h"
#include "platform/profile.h"
#include "store/compaction.h"
#include "store/taskrecord.h"
#include "taskfixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace tw;

namespace {

constexpr const char* kOtherKeyLine = "; kept comment";

int runChild(const QString& folder) {
    const QString settings = folder + QStringLiteral("/Settings.ini");
    auto db = Database::open(folder + QStringLiteral("/tasks16.mdb"));
    auto cursor = db->openTable(QStringLiteral("Tasks"));
    for (int n = 1;; ++n) {
        addTaskRecord(*cursor, test::procedure(QStringLiteral("r%1").arg(n)));
        std::printf("record %d\n", n);
        std::fflush(stdout);
        if (n % 3 == 0) {
            cursor.reset();
            db.reset();
            compactTaskDatabase(folder);
            db = Database::open(folder + QStringLiteral("/tasks16.mdb"));
            cursor = db->openTable(QStringLiteral("Tasks"));
        }
        if (!profile::writeString(settings, QStringLiteral("All tasks"), QStringLiteral("Interval"), QString::number(n)))
            return 2;
        std::printf("setting %d\n", n);
        std::fflush(stdout);
    }
}

// The last number the child reported for `what` ("record" or "setting").
int lastReported(const QByteArray& output, const QByteArray& what) {
    int last = 0;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == what)
            last = parts[1].toInt();
    }
    return last;
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLosesNothingCommitted() {
        test::TaskFolder folder;
        folder.writeSettings({kOtherKeyLine, "Confirm=0"});
        int totalRecords = 0;
        int killsDuringWork = 0;
        for (int round = 0; round < 60; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--child", folder.path()});
            QVERIFY(child.waitForStarted());
            QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(5, 120)));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            const QByteArray output = child.readAllStandardOutput();
            if (child.exitStatus() == QProcess::CrashExit)
                ++killsDuringWork;

            // What the next start does: a leftover compaction file is discarded.
            QVERIFY(discardLeftoverCompaction(folder.path()));
            checkTaskDatabase(folder.path());
            const QStringList names = folder.names();
            const int committed = lastReported(output, "record");
            QVERIFY2(names.size() >= totalRecords + committed,
                     qPrintable(QStringLiteral("round %1: %2 records, expected at least %3")
                                    .arg(round).arg(names.size()).arg(totalRecords + committed)));
            // Every record present, in the order it was added.
            QStringList expected;
            for (int n = 1; n <= committed; ++n)
                expected << QStringLiteral("r%1").arg(n);
            QCOMPARE(names.mid(totalRecords, committed), expected);
            totalRecords = static_cast<int>(names.size());

            // Settings.ini is whole: the comment and the other key are kept, and the value is
            // the last one written or the one being written.
            const QString settings = folder.settingsPath();
            const int written = lastReported(output, "setting");
            const QString interval = profile::readString(settings, "All Tasks", "Interval", "missing");
            if (written > 0)
                QVERIFY2(interval == QString::number(written) || interval == QString::number(written + 1),
                         qPrintable(interval));
            QCOMPARE(profile::readString(settings, "All Tasks", "Confirm", "missing"), QStringLiteral("0"));
            QFile file(settings);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains(kOtherKeyLine));
        }
        QVERIFY(killsDuringWork > 50);
        QVERIFY(totalRecords > 0);
    }
};

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    CrashSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
