// One scan tick over 10,000 tasks with none due, and the missed-task check over the same
// table (with none missed, and with every task missed), beside a plain full scan of the
// table with the sqlite3 command-line tool. Prints the figures (targets: tick under 10 ms,
// check under 20 ms).

#include "appfixture.h"

#include "scheduler/engine.h"
#include "scheduler/scanloop.h"
#include "views/frmNotify.h"
#include "views/frmMain.h"

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTasks = 10000;
constexpr int kRepeats = 21;

// Fills Tasks with `kTasks` daily procedures at `date` 10:30 AM in one transaction.
void fillTable(const QString& databasePath, const QDate& date) {
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open the database");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Tasks (TASKNAME, CMDLINE, FREQ, INTERVAL, FIRSTDATE, FIRSTTIME, NEXTDATE, NEXTTIME,"
                       " LASTTRY, LASTRESULT, CREATEDATE, PAUSE1, PAUSE2, PAUSE3, PAUSE4, MINSEC1, MINSEC2, MINSEC3,"
                       " MINSEC4) VALUES (?, '/bin/true', 'DA', 1, ?, '10:30:00', ?, '10:30:00', ?, -1, ?, '0', '0',"
                       " '0', '0', 2, 2, 2, 2)",
                       -1, &insert, nullptr);
    const QByteArray dateText = date.toString(Qt::ISODate).toUtf8();
    for (int i = 0; i < kTasks; ++i) {
        const QByteArray name = QByteArray("Task ") + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        for (int column = 2; column <= 5; ++column)
            sqlite3_bind_text(insert, column, dateText.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("cannot insert a task");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Figures {
    double minMs = 0;
    double medianMs = 0;
};

Figures measure(const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// A full scan with the sqlite3 tool: the whole process, and the query's own time by its timer.
void sqliteToolScan(const QString& databasePath) {
    std::vector<double> processMs, queryMs;
    for (int i = 0; i < kRepeats; ++i) {
        QProcess tool;
        QElapsedTimer timer;
        timer.start();
        tool.start(QStringLiteral("sqlite3"), {databasePath, QStringLiteral(".timer on"), QStringLiteral("SELECT * FROM Tasks;")});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            std::printf("sqlite3 tool: could not run (%s)\n", qPrintable(tool.errorString()));
            return;
        }
        processMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).match(QString::fromUtf8(tool.readAllStandardOutput()));
        if (m.hasMatch())
            queryMs.push_back(m.captured(1).toDouble() * 1000.0);
    }
    std::sort(processMs.begin(), processMs.end());
    std::sort(queryMs.begin(), queryMs.end());
    std::printf("sqlite3 tool, SELECT * over %d tasks:  whole process median %.2f ms (min %.2f)", kTasks,
                processMs[processMs.size() / 2], processMs.front());
    if (!queryMs.empty())
        std::printf(", query alone median %.2f ms (min %.2f)", queryMs[queryMs.size() / 2], queryMs.front());
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    tw::test::AppFixture f;
    const QDate today = f.clock.today();
    fillTable(f.folder.databasePath(), today.addDays(1));
    if (!f.start())
        qFatal("the start-up sequence failed");
    f.main().Timer1().setEnabled(false);
    tw::SchedulerEngine& scan = *f.engine;
    // A real tick comes a full interval after start-up: let the windows finish laying out
    // the list first, so that its one-time layout is not counted in the first ticks.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    f.state->RetroScanEnabled = false;
    const Figures tick = measure([&] { scan.tick(); });
    f.state->RetroScanEnabled = true;
    const Figures withCheck = measure([&] { scan.tick(); });

    std::printf("scan tick, %d tasks, none due, check off:  median %.2f ms (min %.2f)   target < 10 ms\n", kTasks,
                tick.medianMs, tick.minMs);
    std::printf("scan tick with the missed-task check, none missed:  median %.2f ms (min %.2f)\n", withCheck.medianMs,
                withCheck.minMs);
    std::printf("missed-task check alone (difference):  median %.2f ms   target < 20 ms\n",
                withCheck.medianMs - tick.medianMs);

    // Every task missed: the check lists all 10,000 in the window's three lists.
    {
        tw::test::AppFixture g;
        fillTable(g.folder.databasePath(), today.addDays(-1));
        if (!g.start())
            qFatal("the start-up sequence failed");
        g.main().Timer1().setEnabled(false);
        g.state->RetroScanEnabled = true;
        tw::SchedulerEngine& missedScan = *g.engine;
        const Figures all = measure([&] {
            g.state->NotifyPending = false;
            missedScan.tick();
        });
        std::printf("scan tick with the check, all %d missed and listed:  median %.2f ms (min %.2f)\n", kTasks,
                    all.medianMs, all.minMs);
        if (g.windows->find<tw::frmNotify>()->rowCount() != kTasks)
            std::printf("(unexpected: %d rows listed)\n", g.windows->find<tw::frmNotify>()->rowCount());
    }

    // Where a tick's time goes: the cursor's own walk, and the walk reading the due test's fields.
    tw::TableCursor& cursor = *f.state->ScanCursor;
    const Figures walk = measure([&] {
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
        }
    });
    const QDateTime now = f.clock.now();
    int due = 0;
    const Figures walkDue = measure([&] {
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext())
            due += tw::isDue(cursor, now) ? 1 : 0;
    });
    const Figures walkRead = measure([&] {
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext())
            due += cursor.value(QStringLiteral("NEXTTIME")).isNull() ? 1 : 0;
    });
    std::printf("ScanCursor walk alone (moveFirst, moveNext to the end):  median %.2f ms\n", walk.medianMs);
    std::printf("ScanCursor walk reading NEXTTIME only:  median %.2f ms\n", walkRead.medianMs);
    std::printf("ScanCursor walk with the due test:  median %.2f ms%s\n", walkDue.medianMs, due ? " (some due!)" : "");

    sqliteToolScan(f.folder.databasePath());
    return 0;
}
