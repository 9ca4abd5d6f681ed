#include "waylandsession.h"

#include "waituntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace tw::test {

namespace {

const QString kBackendName = QStringLiteral("org.freedesktop.impl.portal.desktop.tickwelltest");
const QString kPortalBinary = QStringLiteral("/usr/libexec/xdg-desktop-portal");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

QByteArray privateBusConfig(const QString& socketPath)
{
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
        .arg(socketPath)
        .toUtf8();
}

WaylandSession::WaylandSession(const Options& options)
{
    if (!dir_.isValid())
        fail(QStringLiteral("cannot create a temporary folder"));
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);

    QStringList needed{QStringLiteral("sway"), QStringLiteral("Xwayland"), QStringLiteral("dbus-daemon"),
                       QStringLiteral("xdpyinfo")};
    if (::geteuid() == 0)
        needed << QStringLiteral("setpriv");
    for (const QString& tool : needed)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            fail(tool + QStringLiteral(" is not installed (scripts/setup.sh installs it)"));
    if (options.portal != Portal::None && !QFileInfo(kPortalBinary).isExecutable())
        fail(kPortalBinary + QStringLiteral(" is not installed (package xdg-desktop-portal)"));

    // Compositors refuse root, and so would a user's desktop: the session belongs to an
    // ordinary user.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr)
            fail(QStringLiteral("there is no user \"nobody\" to run the session"));
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        switchUser_ = true;
    } else {
        uid_ = ::geteuid();
        gid_ = ::getegid();
    }
    allowSanitizerReports();
    runtimeDir_ = newUserFolder();
    home_ = newUserFolder();
    record_ = dir_.filePath(QStringLiteral("portal-record.txt"));
    writeFile(record_, QByteArray());
    giveToUser(record_);

    const QString swayConfig = dir_.filePath(QStringLiteral("sway.conf"));
    writeFile(swayConfig,
              "xwayland force\n"
              "output HEADLESS-1 resolution 1280x1024\n"
              "exec sh -c 'echo \"$WAYLAND_DISPLAY $DISPLAY\" > \"$XDG_RUNTIME_DIR/displays.new\""
              " && mv \"$XDG_RUNTIME_DIR/displays.new\" \"$XDG_RUNTIME_DIR/displays\"'\n");
    launch(QStringLiteral("sway"), {QStringLiteral("sway"), QStringLiteral("-c"), swayConfig},
           {QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
            QStringLiteral("WLR_RENDERER=pixman"), QStringLiteral("HOME=") + home_,
            QStringLiteral("XDG_RUNTIME_DIR=") + runtimeDir_, QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
            QStringLiteral("LANG=C.UTF-8")});
    const QString displays = runtimeDir_ + QStringLiteral("/displays");
    if (!waitUntil([&] { return QFileInfo::exists(displays); }, 15000))
        fail(QStringLiteral("sway did not start"));
    const QStringList names = QString::fromUtf8(readAll(displays)).simplified().split(QLatin1Char(' '));
    if (names.size() != 2 || names[0].isEmpty() || names[1].isEmpty())
        fail(QStringLiteral("sway started without Wayland display and Xwayland: ") + names.join(QLatin1Char(' ')));
    waylandDisplay_ = names[0];
    x11Display_ = names[1];
    // Xwayland takes its first clients a moment after sway has named it.
    const auto xAnswers = [&] {
        QProcess probe;
        const QStringList command = asUser({QStringLiteral("xdpyinfo")}, sessionEnvironment());
        probe.start(command.first(), command.mid(1));
        return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    };
    if (!waitUntil(xAnswers, 15000))
        fail(QStringLiteral("Xwayland does not answer on ") + x11Display_);

    const QString busConfig = dir_.filePath(QStringLiteral("bus.conf"));
    writeFile(busConfig, privateBusConfig(runtimeDir_ + QStringLiteral("/bus")));
    launch(QStringLiteral("dbus-daemon"),
           {QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile")},
           {});
    if (!waitUntil([&] { return QFileInfo::exists(runtimeDir_ + QStringLiteral("/bus")); }, 10000))
        fail(QStringLiteral("dbus-daemon did not start"));

    if (options.portal == Portal::None)
        return;
    if (options.portal != Portal::NoBackend) {
        const char* answer = options.portal == Portal::Granting ? "0" : options.portal == Portal::Cancelled ? "1" : "2";
        const QString backendLog = dir_.filePath(QStringLiteral("backend.log"));
        launch(QStringLiteral("backend"),
               {QStringLiteral(TICKWELL_TOOLS_DIR "/qtportalbackend"), QStringLiteral("--name"), kBackendName,
                QStringLiteral("--record"), record_, QStringLiteral("--answer"), QString::fromLatin1(answer),
                QStringLiteral("--close-after"), QString::number(options.closeAfterKeys)},
               sessionEnvironment());
        if (!waitUntil([&] { return readAll(backendLog).contains("ready"); }, 10000))
            fail(QStringLiteral("the recording portal backend did not start"));
    }
    const QString portals = dir_.filePath(QStringLiteral("portals"));
    QDir().mkpath(portals);
    writeFile(portals + QStringLiteral("/tickwelltest.portal"),
              "[portal]\nDBusName=" + kBackendName.toUtf8()
                  + "\nInterfaces=org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=tickwelltest\n");
    ::chmod(QFile::encodeName(portals).constData(), 0755);
    const QString portalLog = dir_.filePath(QStringLiteral("xdg-desktop-portal.log"));
    launch(QStringLiteral("xdg-desktop-portal"), {kPortalBinary, QStringLiteral("--verbose")},
           sessionEnvironment() + QStringList{QStringLiteral("XDG_DESKTOP_PORTAL_DIR=") + portals,
                                              QStringLiteral("XDG_CURRENT_DESKTOP=tickwelltest")});
    if (!waitUntil([&] { return readAll(portalLog).contains("org.freedesktop.portal.Desktop acquired"); }, 15000))
        fail(QStringLiteral("xdg-desktop-portal did not start"));
}

WaylandSession::~WaylandSession()
{
    // The portal first, the compositor last: the programs of the session end with it.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        QProcess& p = **it;
        if (p.state() == QProcess::NotRunning)
            continue;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
}

void WaylandSession::allowSanitizerReports() const
{
    // The folder of log_path= must take the reports of the session's user as well.
    const QString options = qEnvironmentVariable("ASAN_OPTIONS");
    const qsizetype at = options.indexOf(QLatin1String("log_path="));
    if (!switchUser_ || at < 0)
        return;
    const QString path = options.mid(at + 9).section(QLatin1Char(':'), 0, 0);
    ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 01777);
}

QString WaylandSession::newUserFolder()
{
    const QString path = dir_.filePath(QStringLiteral("user%1").arg(++folders_));
    if (!QDir().mkpath(path))
        fail(QStringLiteral("cannot create ") + path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    giveToUser(path);
    return path;
}

void WaylandSession::giveToUser(const QString& path) const
{
    const auto give = [this](const QString& p) {
        if (::lchown(QFile::encodeName(p).constData(), uid_, gid_) != 0 && ::geteuid() == 0)
            throw std::runtime_error("cannot hand " + p.toStdString() + " to the session's user");
    };
    give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        give(it.next());
}

QStringList WaylandSession::sessionEnvironment() const
{
    QStringList env{
        QStringLiteral("WAYLAND_DISPLAY=") + waylandDisplay_,
        QStringLiteral("DISPLAY=") + x11Display_,
        QStringLiteral("XDG_RUNTIME_DIR=") + runtimeDir_,
        QStringLiteral("XDG_SESSION_TYPE=wayland"),
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + runtimeDir_ + QStringLiteral("/bus"),
        QStringLiteral("HOME=") + home_,
        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
        QStringLiteral("LANG=C.UTF-8"),
    };
    // A sanitizer build's options reach the session's programs, so that they report as the
    // test does.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    return env;
}

QStringList WaylandSession::asUser(const QStringList& argv, const QStringList& env) const
{
    QStringList command;
    if (switchUser_)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(uid_)
                << QStringLiteral("--regid=%1").arg(gid_) << QStringLiteral("--clear-groups");
    command << QStringLiteral("env") << QStringLiteral("-i") << env << argv;
    return command;
}

QProcess& WaylandSession::launch(const QString& name, const QStringList& argv, const QStringList& env)
{
    auto process = std::make_unique<QProcess>();
    const QStringList command = asUser(argv, env);
    process->setProgram(command.first());
    process->setArguments(command.mid(1));
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(dir_.filePath(name + QStringLiteral(".log")));
    process->start();
    if (!process->waitForStarted(10000))
        fail(name + QStringLiteral(" could not be started: ") + process->errorString());
    processes_.push_back(std::move(process));
    processNames_ << name;
    return *processes_.back();
}

void WaylandSession::start(QProcess& process, const QStringList& argv, const QStringList& extraEnv) const
{
    const QStringList command = asUser(argv, sessionEnvironment() + extraEnv);
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
}

QByteArray WaylandSession::output(const QStringList& argv) const
{
    QProcess process;
    const QStringList command = asUser(argv, sessionEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.first(), command.mid(1));
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

QStringList WaylandSession::portalRecord() const
{
    return QString::fromUtf8(readAll(record_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList WaylandSession::portalKeys() const
{
    QStringList keys;
    for (const QString& line : portalRecord())
        if (line.startsWith(QLatin1String("key ")))
            keys << line.mid(4);
    return keys;
}

QString WaylandSession::logs() const
{
    QString text;
    for (const QString& name : processNames_) {
        const QByteArray log = readAll(dir_.filePath(name + QStringLiteral(".log")));
        text += QStringLiteral("\n--- %1:\n").arg(name) + QString::fromUtf8(log.right(3000));
    }
    return text;
}

void WaylandSession::fail(const QString& what) const
{
    throw std::runtime_error((QStringLiteral("Wayland session: ") + what + logs()).toStdString());
}

} // namespace tw::test
