// Quick at any size: the five figures of Tickwell at 1,000, 10,000 and 100,000 tasks, each
// measured in this run beside its baseline and printed as a ratio.
//
//   start to the list drawn at 10,000 tasks, compaction on / the bare window   (at most 1.5)
//   start at 100,000 tasks / start at 10,000 tasks                              (at most 2.1)
//   schedule view opened at 100,000 tasks / opened at 1,000 tasks                (at most 3)
//   a scan with nothing due at 100,000 tasks                                    (at most 20 ms)
//   resident memory at 100,000 tasks / the bare window's                        (at most 1.5)
//
// Times are read from outside the process, as a user would see them: on a private X server
// with a window manager, from the moment the program is started (or Calendar is clicked) to
// the moment the server holds the window with its first task names drawn in black, that is
// enabled. The bare window is a QMainWindow with the same menus, list and buttons and a few
// names in its list. Runs alternate; the figures are medians. The scan is timed inside a
// process of its own (one tick, over the same table). Nothing is asserted.

#include "appfixture.h"
#include "platform/database.h"
#include "scheduler/engine.h"
#include "store/taskrecord.h"
#include "ui_frmMain.h"
#include "views/frmMain.h"
#include "xserver.h"

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringListModel>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kTimeoutMs = 20000;

// ---------------------------------------------------------------------------------------------
// Tables

// Fills Tasks with `count` daily procedures, all due in the years ahead (none due, none
// missed), in one transaction.
void fillTable(const QString& path, int count) {
    tw::createTaskDatabase(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Tasks (TASKNAME, CMDLINE, FREQ, INTERVAL, FIRSTDATE, FIRSTTIME, NEXTDATE, NEXTTIME,"
                       " LASTTRY, LASTRESULT, CREATEDATE, ISMACRO, PAUSE1, PAUSE2, PAUSE3, PAUSE4, MINSEC1, MINSEC2,"
                       " MINSEC3, MINSEC4) VALUES (?1, ?2, ?3, ?4, '2026-01-01', '10:30:00', ?5, ?6, '2026-01-01', -1,"
                       " '2026-01-01', 0, '0', '0', '0', '0', 2, 2, 2, 2)",
                       -1, &insert, nullptr);
    static const char* codes[] = {"MN", "ON", "HO", "DA", "WE", "WD", "WK", "BI", "MO", "QU", "YE"};
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "Task " + QByteArray::number(i);
        const QByteArray command = "/usr/bin/true --task " + QByteArray::number(i);
        const QByteArray date = QDate(2030, 1, 1).addDays(i % 3650).toString(Qt::ISODate).toUtf8();
        const QByteArray time = QTime(0, 0).addSecs(60 * (i % 1440)).toString(QStringLiteral("HH:mm:ss")).toUtf8();
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, command.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, codes[i % 11], -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, 1 + i % 100);
        sqlite3_bind_text(insert, 5, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, time.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("cannot insert a task");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// ---------------------------------------------------------------------------------------------
// The child processes: the bare window and the scan.

// Prints the list's and the Calendar button's places in the window, then runs until killed.
int bareWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    Ui::frmMain ui;
    ui.setupUi(&window);
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QStringLiteral("Task %1").arg(i);
    QStringListModel model(names);
    ui.dblName->setModel(&model);
    window.setWindowTitle(QStringLiteral("Tickwell"));
    window.show();
    const QRect list(ui.dblName->viewport()->mapTo(&window, QPoint(0, 0)), ui.dblName->viewport()->size());
    const QPoint calendar = ui.cmdCalendar->mapTo(&window, ui.cmdCalendar->rect().center());
    std::printf("%d %d %d %d %d %d\n", list.x(), list.y(), list.width(), list.height(), calendar.x(), calendar.y());
    std::fflush(stdout);
    return QApplication::exec();
}

// Times one scan tick with nothing due over the table of `folder`, in milliseconds (median).
int scanChild(int argc, char* argv[], const char* databasePath) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tw::test::AppFixture fixture(false);
    QFile::copy(QString::fromLocal8Bit(databasePath), fixture.folder.databasePath());
    fixture.folder.writeSettings({QStringLiteral("RetroScan=1")});
    if (!fixture.start())
        return 1;
    tw::SchedulerEngine& scan = *fixture.engine;
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        scan.tick();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%f\n", ms[ms.size() / 2]);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Watching the X server

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

Child spawn(const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

void stopChild(Child& child) {
    if (child.pid > 0) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
    }
    if (child.out >= 0)
        close(child.out);
    child = {};
}

std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

class ServerView {
public:
    ServerView() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            qFatal("cannot open the X display");
        XSetErrorHandler(ignoreErrors);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        nameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8Atom_ = XInternAtom(display_, "UTF8_STRING", False);
    }
    ~ServerView() { XCloseDisplay(display_); }

    // The viewable window of process `pid` titled `title`, or 0.
    Window find(pid_t pid, const char* title) { return search(DefaultRootWindow(display_), pid, title, 0); }

    // True when the area of `window` holds at least `minimum` black pixels (enabled text) on a
    // light ground (a window not painted yet is black all over).
    bool inked(Window window, const QRect& area, int minimum) {
        XImage* image = XGetImage(display_, window, area.x(), area.y(), static_cast<unsigned>(area.width()),
                                  static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
        if (!image)
            return false;
        int dark = 0, light = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const int grey = static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
                if (grey < 50)
                    ++dark;
                else if (grey > 200)
                    ++light;
            }
        XDestroyImage(image);
        return dark >= minimum && light >= area.width() * area.height() / 2;
    }

    void click(Window window, QPoint at) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), at.x(), at.y(), &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    void pressEscape() {
        const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
        XTestFakeKeyEvent(display_, escape, True, CurrentTime);
        XTestFakeKeyEvent(display_, escape, False, CurrentTime);
        XFlush(display_);
    }

private:
    Window search(Window w, pid_t pid, const char* title, int depth) {
        if (matches(w, pid, title))
            return w;
        if (depth > 2)
            return 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
            found = search(children[i], pid, title, depth + 1);
        if (children)
            XFree(children);
        return found;
    }

    bool matches(Window w, pid_t pid, const char* title) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(display_, w, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                      Success &&
                  data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data)
            XFree(data);
        if (!ok)
            return false;
        data = nullptr;
        ok = XGetWindowProperty(display_, w, nameAtom_, 0, 256, False, utf8Atom_, &type, &format, &items, &after, &data) ==
                 Success &&
             data && std::strcmp(reinterpret_cast<char*>(data), title) == 0;
        if (data)
            XFree(data);
        XWindowAttributes attributes{};
        return ok && XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    }

    Display* display_;
    Atom pidAtom_, nameAtom_, utf8Atom_;
};

// Polls until `done` holds; the milliseconds since `clock` started, or -1 after the timeout.
template <class Done> double waitFor(const QElapsedTimer& clock, Done&& done) {
    while (clock.elapsed() < kTimeoutMs) {
        if (done())
            return static_cast<double>(clock.nsecsElapsed()) / 1e6;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

struct Layout {
    QRect firstRows;   // the list's first rows, in the main window
    QPoint calendar;   // the Calendar button's centre
};

struct StartFigures {
    double ms = -1;
    long kb = -1;
};

// Starts `arguments` and waits for its main window with names drawn in the list; its memory
// is read a moment later, once the start has settled. With `keep`, the process goes on
// running and is handed back.
StartFigures measureStart(ServerView& screen, const std::vector<std::string>& arguments, const Layout& layout,
                          Child* keep = nullptr, Window* window = nullptr) {
    QElapsedTimer clock;
    clock.start();
    Child child = spawn(arguments);
    Window main = 0;
    StartFigures figures;
    figures.ms = waitFor(clock, [&] {
        if (!main)
            main = screen.find(child.pid, "Tickwell");
        return main && screen.inked(main, layout.firstRows, 30);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    figures.kb = residentKb(child.pid);
    if (keep) {
        *keep = child;
        *window = main;
    } else {
        stopChild(child);
    }
    return figures;
}

// Clicks Calendar in a started Tickwell and waits for the schedule with its first rows drawn;
// then closes it with Esc.
double measureSchedule(ServerView& screen, Child& child, Window main, const Layout& layout) {
    QElapsedTimer clock;
    clock.start();
    screen.click(main, layout.calendar);
    Window schedule = 0;
    const double ms = waitFor(clock, [&] {
        if (!schedule)
            schedule = screen.find(child.pid, "Tickwell - Schedule");
        // The grid's first task rows, below its header.
        return schedule && screen.inked(schedule, QRect(16, 100, 130, 40), 30);
    });
    screen.pressEscape();
    QElapsedTimer gone;
    gone.start();
    waitFor(gone, [&] { return !screen.find(child.pid, "Tickwell - Schedule"); });
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

long medianKb(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void printRatio(const char* what, double value, double base, double limit) {
    const double ratio = base > 0 && value > 0 ? value / base : -1;
    std::printf("  %-58s %6.2f x  (at most %.1f x)%s\n", what, ratio, limit, ratio > limit || ratio < 0 ? "  OVER" : "");
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--bare") == 0)
        return bareWindow(1, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--scan") == 0)
        return scanChild(1, argv, argv[2]);

    tw::test::XServer::Options options;
    options.windowManager = true;
    tw::test::XServer xserver(options);
    qputenv("QT_QPA_PLATFORM", "xcb");

    QTemporaryDir dir;
    const auto folderWith = [&dir](int tasks) {
        const QString folder = dir.filePath(QStringLiteral("tasks%1").arg(tasks));
        QDir().mkpath(folder);
        fillTable(QDir(folder).filePath(QStringLiteral("tasks16.mdb")), tasks);
        return folder.toStdString();
    };
    const std::string folder1k = folderWith(1000), folder10k = folderWith(10000), folder100k = folderWith(100000);
    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    const std::string tickwell = TICKWELL_BINARY;

    ServerView screen;
    // Where the list and the Calendar button stand, as the bare window lays them out.
    Layout layout;
    {
        Child probe = spawn({self, "--bare"});
        int x = 0, y = 0, w = 0, h = 0, cx = 0, cy = 0;
        if (std::sscanf(readLine(probe.out).c_str(), "%d %d %d %d %d %d", &x, &y, &w, &h, &cx, &cy) != 6)
            qFatal("the bare window did not report its layout");
        stopChild(probe);
        layout.firstRows = QRect(x + 2, y + 1, std::min(w - 4, 120), 40);
        layout.calendar = QPoint(cx, cy);
    }

    std::vector<double> bareMs, start10kMs, start100kMs, schedule1kMs, schedule100kMs;
    std::vector<long> bareKb, tickwell100kKb;
    for (int round = 0; round < kRounds; ++round) {
        const StartFigures bare = measureStart(screen, {self, "--bare"}, layout);
        const StartFigures start10k = measureStart(screen, {tickwell, "--home", folder10k}, layout);
        Child running;
        Window main = 0;
        const StartFigures start100k = measureStart(screen, {tickwell, "--home", folder100k}, layout, &running, &main);
        schedule100kMs.push_back(measureSchedule(screen, running, main, layout));
        stopChild(running);
        measureStart(screen, {tickwell, "--home", folder1k}, layout, &running, &main);
        schedule1kMs.push_back(measureSchedule(screen, running, main, layout));
        stopChild(running);
        bareMs.push_back(bare.ms);
        start10kMs.push_back(start10k.ms);
        start100kMs.push_back(start100k.ms);
        bareKb.push_back(bare.kb);
        tickwell100kKb.push_back(start100k.kb);
    }

    // The scan, over the 100,000 tasks, with the missed-task check on.
    double scanMs = -1;
    {
        Child scan = spawn({self, "--scan", folder100k + "/tasks16.mdb"});
        scanMs = std::atof(readLine(scan.out).c_str());
        waitpid(scan.pid, nullptr, 0);
        close(scan.out);
    }

    std::printf("Tickwell at any size: Xvfb with openbox, times from outside, medians of %d alternating runs\n", kRounds);
    std::printf("  bare window to list drawn                 %8.1f ms   resident %7.1f MB\n", median(bareMs),
                static_cast<double>(medianKb(bareKb)) / 1024.0);
    std::printf("  start to list drawn, 10,000 tasks         %8.1f ms   (compaction on)\n", median(start10kMs));
    std::printf("  start to list drawn, 100,000 tasks        %8.1f ms   resident %7.1f MB\n", median(start100kMs),
                static_cast<double>(medianKb(tickwell100kKb)) / 1024.0);
    std::printf("  schedule view opened, 1,000 tasks         %8.1f ms\n", median(schedule1kMs));
    std::printf("  schedule view opened, 100,000 tasks       %8.1f ms\n", median(schedule100kMs));
    std::printf("  scan with nothing due, 100,000 tasks      %8.2f ms   (at most 20 ms)%s\n", scanMs,
                scanMs > 20 || scanMs < 0 ? "  OVER" : "");
    printRatio("start at 10,000 tasks / bare window", median(start10kMs), median(bareMs), 1.5);
    printRatio("start at 100,000 tasks / start at 10,000 tasks", median(start100kMs), median(start10kMs), 2.1);
    printRatio("schedule view at 100,000 tasks / at 1,000 tasks", median(schedule100kMs), median(schedule1kMs), 3.0);
    printRatio("resident memory at 100,000 tasks / bare window", static_cast<double>(medianKb(tickwell100kKb)),
               static_cast<double>(medianKb(bareKb)), 1.5);
    return 0;
}
