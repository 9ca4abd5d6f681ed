// The delay from the start of a minute to the begin line of a task due in it, with the real
// clock and the real scan timer at the default 30 s interval, over a table of 10,000 tasks.
// One task is due in each of the next minutes (TICKWELL_BENCH_MINUTES, default 3); the program
// starts at whatever moment of a minute the benchmark is run. The begin line is written just
// before the task's program starts, which the recording double notes to the millisecond.
// Prints each delay and their minimum, median and maximum (target: under one second).

#include "app/startup.h"
#include "app/program.h"
#include "platform/helpwindow.h"
#include "recordingdialogs.h"
#include "recordingprograms.h"
#include "store/programstate.h"
#include "taskfixture.h"
#include "views/frmMain.h"

#include <sqlite3.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFillerTasks = 10000;

// Daily tasks due yesterday at 3:00 AM, so that every tick walks past all of them.
void fillTable(const QString& databasePath, const QDate& yesterday) {
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open the database");
    const QByteArray date = yesterday.toString(Qt::ISODate).toUtf8();
    const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           QByteArray::number(kFillerTasks) +
                           ") INSERT INTO Tasks (TASKNAME, CMDLINE, FREQ, INTERVAL, NEXTDATE, NEXTTIME, LASTRESULT,"
                           " PAUSE1, PAUSE2, PAUSE3, PAUSE4) SELECT 'Filler ' || i, '/bin/true', 'DA', 1, '" +
                           date + "', '03:00:00', -1, '0', '0', '0', '0' FROM n";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot fill the table");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool set = false;
    const int asked = qEnvironmentVariableIntValue("TICKWELL_BENCH_MINUTES", &set);
    const int minutes = set ? std::max(1, asked) : 3;

    tw::test::TaskFolder folder;
    tw::SystemClock clock;
    const QDateTime start = clock.now();
    fillTable(folder.databasePath(), start.date().addDays(-1));
    // One task in each of the coming minutes (the current one may be half gone).
    const QDateTime firstMinute = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute())).addSecs(60);
    for (int m = 0; m < minutes; ++m) {
        const QDateTime due = firstMinute.addSecs(60 * m);
        tw::TaskRecord r = tw::test::procedure(QStringLiteral("Due %1").arg(m));
        r.NEXTDATE = due.date();
        r.NEXTTIME = due.time();
        folder.add(r);
    }
    folder.writeSettings({QStringLiteral("Maintenance=0")});

    tw::test::RecordingDialogs dialogs;
    tw::test::RecordingPrograms programs;
    tw::HelpWindow help;
    auto state = std::make_unique<tw::ProgramState>(folder.path(), tw::Seams{&dialogs, &clock, &programs, &help});
    auto program = std::make_unique<tw::Program>(*state);

    std::vector<double> delays;
    QEventLoop loop;
    programs.onEvent = [&](const tw::test::ProgramEvent& e) {
        if (e.kind != tw::test::ProgramEvent::Start)
            return;
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime minuteStart(now.date(), QTime(now.time().hour(), now.time().minute()));
        delays.push_back(double(minuteStart.msecsTo(now)));
        std::printf("begin line %s: %6.0f ms after the minute's start\n", qPrintable(now.toString(QStringLiteral("hh:mm:ss.zzz"))),
                    delays.back());
        std::fflush(stdout);
        if (int(delays.size()) == minutes)
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
    };
    std::printf("started at %s with %d tasks, interval 30 s; waiting for %d minute(s)\n",
                qPrintable(start.toString(QStringLiteral("hh:mm:ss.zzz"))), kFillerTasks + minutes, minutes);
    std::fflush(stdout);
    if (!tw::StartupSequence(*state, program->windows()).run())
        qFatal("start-up failed");
    QTimer::singleShot((minutes + 1) * 60 * 1000 + 5000, &loop, &QEventLoop::quit);
    loop.exec();

    if (delays.empty()) {
        std::printf("no task began\n");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("delay from a minute's start to its first task's begin line: min %.0f ms, median %.0f ms, max %.0f ms"
                " (%zu of %d minutes)\n",
                delays.front(), delays[delays.size() / 2], delays.back(), delays.size(), minutes);
    program.reset();
    state.reset();
    return 0;
}
