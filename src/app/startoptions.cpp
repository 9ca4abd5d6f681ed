#include "app/startoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace tw {

namespace {

// Options that QApplication itself takes from the command line; they are let through so that
// the usual Qt options (-platform xcb, -style Fusion, ...) keep working.
const QStringList kQtValueOptions = {QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
                                     QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                     QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
                                     QStringLiteral("qwindowicon"), QStringLiteral("display"),
                                     QStringLiteral("geometry"), QStringLiteral("style"),
                                     QStringLiteral("stylesheet")};
const QStringList kQtFlagOptions = {QStringLiteral("reverse"), QStringLiteral("widgetcount")};

// The help text, written here rather than by QCommandLineParser: the parser runs before the
// application object exists, so it knows neither the program's name nor Qt's own options.
const char* const kUsage = "Usage: tickwell [--home DIR] [--autostart on|off] [--help] [--version]\n";
const char* const kHelp =
    "Tickwell runs your programs and shows your reminders on time while its window is open.\n"
    "\n"
    "Options:\n"
    "  --home DIR          Keep the task list and settings in DIR (over TICKWELL_HOME).\n"
    "  --autostart on|off  Start Tickwell at login (on) or no longer (off), then end.\n"
    "  -h, --help          Print these options and end.\n"
    "  -v, --version       Print the version and end.\n"
    "\n"
    "Qt's own options (-platform xcb, -style Fusion, ...) are accepted as well.\n";

} // namespace

StartOptions parseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // -platform xcb is one option, as Qt programs take it, not seven single-letter ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("folder"));
    const QCommandLineOption autostart(QStringLiteral("autostart"), QString(), QStringLiteral("on|off"));
    parser.addOptions({help, version, home, autostart});
    for (const QString& name : kQtValueOptions)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(name));

    StartOptions options;
    // One line on standard error, as GNU programs answer a wrong command line.
    const auto usageError = [&](const QString& message) {
        options.err = QStringLiteral("tickwell: %1 Try 'tickwell --help'.\n").arg(message);
        options.exitCode = 2;
    };
    if (!parser.parse(arguments)) {
        usageError(parser.errorText());
        return options;
    }
    if (parser.isSet(help)) {
        options.out = QLatin1String(kUsage) + QLatin1String(kHelp);
        options.exitCode = 0;
        return options;
    }
    if (parser.isSet(version)) {
        options.out = QCoreApplication::applicationName() + QLatin1Char(' ') +
                      QCoreApplication::applicationVersion() + QLatin1Char('\n');
        options.exitCode = 0;
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        usageError(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
        return options;
    }
    if (parser.isSet(home)) {
        options.home = parser.value(home);
        if (options.home.isEmpty()) {
            usageError(QStringLiteral("--home needs a folder."));
            return options;
        }
    }
    if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart).trimmed().toLower();
        if (value == QLatin1String("on"))
            options.autostart = true;
        else if (value == QLatin1String("off"))
            options.autostart = false;
        else
            usageError(QStringLiteral("--autostart takes on or off, not '%1'.").arg(parser.value(autostart)));
    }
    return options;
}

} // namespace tw
