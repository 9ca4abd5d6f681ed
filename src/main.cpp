// Tickwell: reads the command line, builds the program state, the scheduler engine and the
// windows that observe it, runs the start-up sequence and the event loop.

#include "app/autostart.h"
#include "app/startoptions.h"
#include "app/program.h"
#include "app/startup.h"
#include "platform/dialogs.h"
#include "platform/helpwindow.h"
#include "platform/paths.h"
#include "platform/qtsound.h"
#include "platform/x11/x11programs.h"
#include "store/programstate.h"
#include "views/windowstyle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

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

    QApplication app(argc, argv);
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
    std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    tw::HelpWindow help;
    tw::QtSound sound;
    tw::ProgramState state(folder, tw::Seams{&dialogs, &clock, programs.get(), &help, &sound});
    tw::Program program(state);

    if (!tw::StartupSequence(state, program.windows()).run())
        return 1;
    return QApplication::exec();
}
