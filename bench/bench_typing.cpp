// Typing speed and accuracy, and the time from a window's mapping to its activation.
//
// Under an Xvfb of its own: 2,000 characters (the tests' layout corpus: printable ASCII,
// Latin-1 letters, the euro sign, Greek and Cyrillic, dead-key characters, in lines) typed
// under the us and de layouts, by our sendKeys and, in the same run on the same text, by
// `xdotool type --delay 0`, into three programs: xterm running cat, a GTK 3 entry (zenity) and
// a Tk entry (the entries get the text as one line and print it on Enter). The rate runs from
// the first key to the arrival of the last character in the program's output; wrong or lost
// characters are counted as the edit distance between the text and what the program wrote. Then the time from the mapping of a started
// program's window to its activation (no window manager: our focus; openbox: our maximise
// request applied).

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include "platform/x11/keytyper.h"
#include "platform/x11/windows.h"
#include "platform/x11/x11programs.h"
#include "platform/x11/xconnection.h"
#include "xserver.h"
#include "../tests/x11/x11testing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The layout corpus of the tests, repeated in lines of 60 characters up to 2,000.
QString benchText()
{
    const QString corpus = tw::test::layoutCorpus();
    QString text;
    for (int i = 0; text.size() < 2000; ++i)
        text += (text.size() + 1) % 61 == 0 ? QChar(u'\n') : corpus[i % corpus.size()];
    text[text.size() - 1] = QLatin1Char('\n'); // cat writes a line once it is complete
    return text;
}

std::size_t editDistance(const std::u32string& a, const std::u32string& b)
{
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({change, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::u32string codePoints(const QString& s)
{
    std::u32string out;
    for (const uint c : s.toUcs4())
        out.push_back(static_cast<char32_t>(c));
    return out;
}

// The file once it holds `size` bytes, or once it stopped growing for `quietMs`; `arrived`
// is when it got its last byte.
QByteArray settledFile(const QString& path, qsizetype size, int quietMs, Clock::time_point& arrived)
{
    QByteArray last = tw::test::readFile(path);
    auto changed = Clock::now();
    arrived = changed;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        QThread::usleep(500);
        const QByteArray now = tw::test::readFile(path);
        if (now != last) {
            last = now;
            changed = arrived = Clock::now();
        }
        if (last.size() >= size && msSince(changed) > 100)
            break;
        if (msSince(changed) > quietMs)
            break;
    }
    return last;
}

// A program that writes what it receives into a file: xterm running cat, or an entry of a
// toolkit that prints its text on Enter. Entries take one line.
struct Target {
    const char* name;
    QString command; // %1: the output file
    bool oneLine;
    int quietMs; // how long the output may stay unchanged before the program is done
};

std::vector<Target> targets()
{
    // The benchmark runs in a UTF-8 locale; the programs inherit it.
    const QString shell = QStringLiteral("sh -c \"exec ");
    return {
        {"xterm", QStringLiteral("xterm -u8 -e sh -c \"stty -echo; exec cat > '%1'\""), false, 700},
        {"GTK", shell + QStringLiteral("zenity --entry > '%1'\""), true, 15000},
        {"Tk", shell + QStringLiteral("/usr/bin/python3 '")
                   + tw::test::toolPath(QStringLiteral("tkentry.py")) + QStringLiteral("' > '%1'\""),
         true, 15000},
    };
}

// The text as the target takes it: entries get the lines joined, then one Enter.
QString textFor(const Target& target, const QString& text)
{
    if (!target.oneLine)
        return text;
    QString line = text;
    line.remove(QLatin1Char('\n'));
    return line + QLatin1Char('\n');
}

struct Started {
    tw::TaskId task = 0;
    QString output;
};

Started startTarget(tw::Programs& programs, const Target& target, const QString& output)
{
    Started s;
    s.output = output;
    QFile::remove(output);
    s.task = programs.start(target.command.arg(output), tw::WindowNormal);
    programs.activate(s.task, 15000);
    QThread::msleep(300); // let the program settle
    return s;
}

void stopProgram(tw::TaskId task)
{
    ::kill(static_cast<pid_t>(task), SIGTERM);
}

// Runs xdotool with `args` and waits for it.
void xdotool(std::vector<std::string> args)
{
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return;
    int status = 0;
    waitpid(pid, &status, 0);
}

// Types `text` with xdotool. Its line feed is the Linefeed key, which entries do not take for
// Enter: for an entry the final line end is pressed as Return.
void runXdotool(const QString& text, bool entry)
{
    if (entry) {
        xdotool({"type", "--delay", "0", "--", text.chopped(1).toStdString()});
        xdotool({"key", "Return"});
    } else {
        xdotool({"type", "--delay", "0", "--", text.toStdString()});
    }
}

struct Figures {
    double ms = 0;     // from the first key to the last character's arrival
    std::size_t wrong = 0;
};

Figures measure(const Started& started, const QString& text, const Target& target,
                const std::function<void()>& typeIt)
{
    const QByteArray expected = text.toUtf8();
    const auto start = Clock::now();
    typeIt();
    Clock::time_point arrived;
    const QByteArray out = settledFile(started.output, expected.size(), target.quietMs, arrived);
    stopProgram(started.task);
    Figures f;
    f.ms = std::chrono::duration<double, std::milli>(arrived - start).count();
    f.wrong = editDistance(codePoints(text), codePoints(QString::fromUtf8(out)));
    return f;
}

void typingRound(tw::test::XServer& x, tw::Programs& programs, const QTemporaryDir& dir,
                 const QString& layout, const Target& target, const QString& benchText)
{
    x.setLayout(layout);
    const QString text = textFor(target, benchText);
    const QString prefix = QStringLiteral("%1-%2-").arg(QLatin1String(target.name), layout);

    const Started ours = startTarget(programs, target, dir.filePath(prefix + QStringLiteral("ours.txt")));
    const Figures our = measure(ours, text, target, [&] {
        programs.sendKeys(tw::test::keySyntaxFor(text));
    });
    // Our temporary bindings are put back from the event loop; xdotool must not find them.
    QElapsedTimer restore;
    restore.start();
    while (restore.elapsed() < 2 * tw::x11::KeyTyper::bindingGrace.count()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    const Started theirs = startTarget(programs, target, dir.filePath(prefix + QStringLiteral("xdotool.txt")));
    const Figures xdo = measure(theirs, text, target, [&] { runXdotool(text, target.oneLine); });

    const auto rate = [&](const Figures& f) { return f.ms > 0 ? static_cast<double>(text.size()) * 1000.0 / f.ms : 0.0; };
    std::printf("typing %-5s %-3s %5lld chars, first key to last arrival   sendKeys: %7.1f ms "
                "%6.0f chars/s %4zu wrong or lost   xdotool type --delay 0: %7.1f ms %6.0f "
                "chars/s %4zu wrong or lost\n",
                target.name, qPrintable(layout), static_cast<long long>(text.size()), our.ms,
                rate(our), our.wrong, xdo.ms, rate(xdo), xdo.wrong);
    std::fflush(stdout);
}

struct Latency {
    std::vector<double> samples;
    void print(const char* what)
    {
        if (samples.empty()) {
            std::printf("%s: no samples\n", what);
            return;
        }
        std::sort(samples.begin(), samples.end());
        std::printf("%s: median %.1f ms, max %.1f ms over %zu windows\n", what,
                    samples[samples.size() / 2], samples.back(), samples.size());
        std::fflush(stdout);
    }
};

// Waits for the next MapNotify of a child of the root and returns when it was read.
bool waitForMap(const tw::x11::XConnection& conn, Clock::time_point& mapped)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        while (XPending(conn.display()) > 0) {
            XEvent e;
            XNextEvent(conn.display(), &e);
            if (e.type == MapNotify && e.xmap.event == conn.root()) {
                mapped = Clock::now();
                return true;
            }
        }
        QThread::usleep(100);
    }
    return false;
}

void latencyRounds(tw::test::XServer& x, tw::Programs& programs, const QTemporaryDir& dir)
{
    const QString recorder = tw::test::toolPath(QStringLiteral("keyrecorder"));
    for (const bool withManager : {false, true}) {
        if (withManager)
            x.startWindowManager();
        else
            x.stopWindowManager();
        const auto conn = tw::x11::XConnection::open();
        XSelectInput(conn->display(), conn->root(), SubstructureNotifyMask);
        XSync(conn->display(), False);
        Latency latency;
        for (int i = 0; i < 20; ++i) {
            const int state = withManager ? tw::WindowMaximised : tw::WindowNormal;
            const tw::TaskId task =
                programs.start(recorder + QLatin1Char(' ')
                                   + tw::test::quotedArg(dir.filePath(QStringLiteral("lat"))),
                               state);
            Clock::time_point mapped;
            if (!waitForMap(*conn, mapped)) {
                stopProgram(task);
                continue;
            }
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            bool done = false;
            while (!done && Clock::now() < deadline) {
                const Window w = tw::x11::findProgramWindow(*conn, static_cast<pid_t>(task));
                if (w != None) {
                    if (withManager) {
                        Atom type = None;
                        int format = 0;
                        unsigned long n = 0, after = 0;
                        unsigned char* data = nullptr;
                        XGetWindowProperty(conn->display(), w, conn->atom("_NET_WM_STATE"), 0, 32,
                                           False, XA_ATOM, &type, &format, &n, &after, &data);
                        if (data != nullptr) {
                            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
                            for (unsigned long k = 0; k < n; ++k)
                                done = done || atoms[k] == conn->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
                            XFree(data);
                        }
                    } else {
                        Window focus = None;
                        int revert = 0;
                        XGetInputFocus(conn->display(), &focus, &revert);
                        done = focus == w;
                    }
                }
                if (!done)
                    QThread::usleep(200);
            }
            if (done)
                latency.samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - mapped).count());
            stopProgram(task);
            QThread::msleep(100);
            while (XPending(conn->display()) > 0) {
                XEvent e;
                XNextEvent(conn->display(), &e);
            }
        }
        latency.print(withManager ? "mapping to maximised and active (openbox)"
                                  : "mapping to focused (no window manager)");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // With a target name (xterm, GTK, Tk), only that program.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("XMODIFIERS", "@im=none");
    std::unique_ptr<tw::test::XServer> x;
    try {
        x = std::make_unique<tw::test::XServer>();
        // As in the program: an application object, so that the keymap is put back from the
        // event loop instead of sendKeys waiting for it.
        app = std::make_unique<QCoreApplication>(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_typing: %s\n", e.what());
        return 1;
    }
    const std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    const QString text = benchText();
    try {
        for (const Target& target : targets()) {
            if (!only.isEmpty() && only != QLatin1String(target.name))
                continue;
            for (const QString& layout : {QStringLiteral("us"), QStringLiteral("de")})
                typingRound(*x, *programs, dir, layout, target, text);
        }
        if (only.isEmpty())
            latencyRounds(*x, *programs, dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_typing: %s\n", e.what());
        return 1;
    }
    return 0;
}
