// Start-up with 10,000 tasks and compaction on, to the main window shown, beside the start of
// a bare Qt window with an empty list, each in a fresh process on a real X server; with each
// process's peak memory.

#include "app/startup.h"
#include "app/program.h"
#include "platform/dialogs.h"
#include "platform/helpwindow.h"
#include "recordingprograms.h"
#include "store/programstate.h"
#include "taskfixture.h"
#include "xserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMainWindow>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTasks = 10000;

int bareWindow(int argc, char* argv[], QElapsedTimer& clock) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* list = new QListWidget(&window);
    window.setCentralWidget(list);
    window.resize(430, 330);
    window.show();
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    return 0;
}

int tickwellStart(int argc, char* argv[], const char* folder, QElapsedTimer& clock) {
    QApplication app(argc, argv);
    tw::QtDialogs dialogs;
    tw::SystemClock systemClock;
    tw::test::RecordingPrograms programs;
    tw::HelpWindow help;
    tw::ProgramState state(QString::fromLocal8Bit(folder), tw::Seams{&dialogs, &systemClock, &programs, &help});
    tw::Program program(state);
    if (!tw::StartupSequence(state, program.windows()).run())
        return 1;
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    return 0;
}

struct Run {
    double ms = 0;
    long peakKb = 0;
};

// Runs this program in `mode` as a child and returns its figures.
Run runChild(const char* self, const char* mode, const char* folder) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(self, self, mode, folder, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    if (n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ms = std::atof(buffer) / 1000.0;
    else
        run.ms = -1;
    run.peakKb = usage.ru_maxrss;
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return bareWindow(1, argv, clock);
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0)
        return tickwellStart(1, argv, argv[2], clock);

    // Both starts go to a real X server with a window manager, as on a desktop.
    tw::test::XServer::Options options;
    options.windowManager = true;
    tw::test::XServer xserver(options);
    qputenv("QT_QPA_PLATFORM", "xcb");
    tw::test::TaskFolder folder;
    {
        auto db = tw::Database::open(folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        for (int i = 0; i < kTasks; ++i)
            tw::addTaskRecord(*cursor, tw::test::procedure(QStringLiteral("Task %1").arg(i)));
    }
    const QByteArray path = folder.path().toLocal8Bit();
    const int rounds = 10;
    Run best[2];
    for (int round = 0; round < rounds; ++round) {
        const Run bare = runChild(argv[0], "--bare", path.constData());
        const Run start = runChild(argv[0], "--start", path.constData());
        if (round == 0 || bare.ms < best[0].ms)
            best[0] = bare;
        if (round == 0 || start.ms < best[1].ms)
            best[1] = start;
    }
    std::printf("start-up under Xvfb and openbox, %d tasks, compaction on (best of %d)\n", kTasks, rounds);
    std::printf("  bare Qt window, empty list : %8.1f ms  peak %6.1f MB\n", best[0].ms, static_cast<double>(best[0].peakKb) / 1024.0);
    std::printf("  Tickwell to main window    : %8.1f ms  peak %6.1f MB\n", best[1].ms, static_cast<double>(best[1].peakKb) / 1024.0);
    std::printf("  ratio                      : %8.2f x   (target within 4 x, under 50 MB)\n",
                best[0].ms > 0 ? best[1].ms / best[0].ms : 0.0);
    return 0;
}
