// Tickwell: reads the command line, builds the program state, the scheduler engine and the
// windows that observe it, runs the start-up sequence and the event loop.

#include "app/autostart.h"
#include "app/failurenotifier.h"
#include "app/startoptions.h"
#include "app/program.h"
#include "app/startup.h"
#include "app/tray.h"
#include "platform/dialogs.h"
#include "platform/helpwindow.h"
#include "platform/notifications.h"
#include "platform/paths.h"
#include "platform/qtsound.h"
#include "platform/wayland/desktopprograms.h"
#include "platform/wayland/session.h"
#include "platform/x11/x11programs.h"
#include "store/programstate.h"
#include "views/frmMain.h"
#include "views/windowstyle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void print(std::FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QStringList argumentList(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// --autostart on|off: writes or removes the login entry, which starts this executable (with the
// same --home, when one was given).
int setAutostart(const tw::StartOptions& options) {
    const QString path =
        tw::autostart::entryPath(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    QString problem;
    if (*options.autostart) {
        QStringList command{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()};
        if (!options.home.isEmpty())
            command << QStringLiteral("--home") << QDir(options.home).absolutePath();
        problem = tw::autostart::enable(path, command);
        if (problem.isEmpty())
            print(stdout, QStringLiteral("Tickwell will start at login (%1).\n").arg(path));
    } else {
        problem = tw::autostart::disable(path);
        if (problem.isEmpty())
            print(stdout, QStringLiteral("Tickwell will no longer start at login.\n"));
    }
    if (problem.isEmpty())
        return 0;
    print(stderr, QStringLiteral("tickwell: %1\n").arg(problem));
    return 1;
}

// Qt's arguments: ours, with "-platform xcb" in a Wayland session that has Xwayland, unless a
// platform was given. Our windows are X windows there too: they keep themselves on top and
// centre themselves, which Wayland leaves to the compositor. Without Xwayland Qt chooses, so
// that Tickwell still starts. The choice goes by argument, not by QT_QPA_PLATFORM, so that the
// programs we start never inherit it.
std::vector<char*> qtArguments(int argc, char* argv[]) {
    static char platformOption[] = "-platform";
    static char xcb[] = "xcb";
    std::vector<char*> args(argv, argv + argc);
    const bool platformGiven = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0;
    });
    const bool xwayland = tw::wayland::isWaylandSession() && !qEnvironmentVariableIsEmpty("DISPLAY");
    if (xwayland && !platformGiven && !args.empty())
        args.insert(args.begin() + 1, {platformOption, xcb});
    args.push_back(nullptr);
    return args;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Tickwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TICKWELL_VERSION));

    // The command line is read before any window system connection, so that --help,
    // --version and --autostart work without a display and touch no task file.
    const tw::StartOptions options = tw::parseStartOptions(argumentList(argc, argv));
    print(stdout, options.out);
    print(stderr, options.err);
    if (options.exitCode)
        return *options.exitCode;
    if (options.autostart)
        return setAutostart(options);

    std::vector<char*> qtArgs = qtArguments(argc, argv);
    int qtArgc = static_cast<int>(qtArgs.size()) - 1;
    QApplication app(qtArgc, qtArgs.data());
    tw::installWindowStyle();
    // The icons are compiled into the core library; make sure the linker keeps them.
    Q_INIT_RESOURCE(resources);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tickwell.png")));

    const QString folder = tw::paths::programFolder(options.home);
    // An installed Tickwell keeps its files in the user's data folder, made on first start.
    if (options.home.isEmpty() && qEnvironmentVariableIsEmpty("TICKWELL_HOME"))
        tw::paths::makePrivateFolder(folder);

    tw::QtDialogs dialogs;
    tw::SystemClock clock;
    std::unique_ptr<tw::Programs> programs =
        tw::makeDesktopPrograms(tw::makeX11Programs(), QDir(folder).filePath(QStringLiteral("portal.token")));
    tw::HelpWindow help;
    tw::QtSound sound;
    tw::ProgramState state(folder, tw::Seams{&dialogs, &clock, programs.get(), &help, &sound});
    tw::Program program(state);
    tw::frmMain& mainWindow = program.windows().get<tw::frmMain>();
    tw::DBusNotifications notifications;
    tw::FailureNotifier failureNotifier(program.engine(), mainWindow, notifications);

    if (!tw::StartupSequence(state, program.windows()).run())
        return 1;
    // The main window may live in the tray: closing another window never ends the program,
    // which ends only through Close.
    QApplication::setQuitOnLastWindowClosed(false);
    tw::TrayIcon tray(state, program.engine(), mainWindow);
    return QApplication::exec();
}
