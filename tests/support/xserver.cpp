#include "xserver.h"

#include "childprocess.h"

#include "platform/x11/windows.h"
#include "platform/x11/xconnection.h"

#include <X11/Xatom.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>


namespace tw::test {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

XServer::XServer() : XServer(Options()) {}

XServer::XServer(const Options& options)
{
    if (!dir_.isValid())
        throw std::runtime_error("XServer: no temporary folder for the server's log");
    hadDisplay_ = qEnvironmentVariableIsSet("DISPLAY");
    previousDisplay_ = qgetenv("DISPLAY");

    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height)
        + "x24";
    std::vector<std::string> args{"Xvfb", "-displayfd", "{fd}", "-nolisten",
                                  "tcp", "-noreset", "-screen", "0", size};
    for (const QString& arg : options.serverArguments)
        args.push_back(arg.toStdString());
    // Xvfb writes the display number once it accepts connections.
    const std::string number = spawnForLine(args, dir_.filePath("xvfb.log"), serverPid_);
    if (number.empty()) {
        const QString log = logTail("xvfb.log");
        stopProcess(serverPid_);
        throw std::runtime_error("XServer: Xvfb did not start: " + log.toStdString());
    }
    display_ = QStringLiteral(":") + QString::fromStdString(number).trimmed();
    qputenv("DISPLAY", display_.toLocal8Bit());

    try {
        setLayout(options.layout, options.variant);
        if (options.windowManager)
            startWindowManager();
    } catch (...) {
        stopProcess(wmPid_);
        stopProcess(serverPid_);
        throw;
    }
}

XServer::~XServer()
{
    stopProcess(wmPid_);
    stopProcess(serverPid_);
    if (hadDisplay_)
        qputenv("DISPLAY", previousDisplay_);
    else
        qunsetenv("DISPLAY");
}

void XServer::setLayout(const QString& layout, const QString& variant)
{
    std::vector<std::string> args{"setxkbmap", "-display", display_.toStdString(), "-layout",
                                  layout.toStdString()};
    args.push_back("-variant");
    args.push_back(variant.toStdString());
    pid_t pid = spawnLogged(args, dir_.filePath("setxkbmap.log"));
    const int status = waitFor(pid, std::chrono::seconds(20));
    if (status != 0) {
        if (status < 0)
            stopProcess(pid);
        throw std::runtime_error("XServer: setxkbmap " + layout.toStdString() + " "
                                 + variant.toStdString() + " failed: "
                                 + logTail("setxkbmap.log").toStdString());
    }
}

void XServer::startWindowManager()
{
    if (wmPid_ > 0)
        return;
    wmPid_ = spawnLogged({"openbox", "--sm-disable"}, dir_.filePath("openbox.log"));
    // Ready once it manages a window: a probe window of ours shows up in its client list.
    const auto conn = x11::XConnection::open();
    Display* dpy = conn->display();
    const Window probe = XCreateSimpleWindow(dpy, conn->root(), 0, 0, 10, 10, 0, 0, 0);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(dpy, probe, conn->atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(dpy, probe);
    XFlush(dpy);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!x11::windowManager(*conn).clientList || x11::findProgramWindow(*conn, ::getpid()) != probe) {
        if (Clock::now() >= deadline || waitFor(wmPid_, std::chrono::milliseconds(0)) >= 0) {
            const QString log = logTail("openbox.log");
            stopProcess(wmPid_);
            throw std::runtime_error("XServer: openbox did not start: " + log.toStdString());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(dpy, probe);
    conn->sync();
}

void XServer::stopWindowManager()
{
    stopProcess(wmPid_);
}

void XServer::stop()
{
    stopProcess(wmPid_);
    stopProcess(serverPid_);
}

void XServer::stopProcess(pid_t& pid)
{
    stopChild(pid);
}

QString XServer::logTail(const QString& name) const
{
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const QByteArray text = file.readAll();
    return QString::fromLocal8Bit(text.right(2000));
}

} // namespace tw::test
