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

} // namespace

StartOptions parseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // -platform xcb is one option, as Qt programs take it, not seven single-letter ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Tickwell runs your programs and shows your reminders on time while its window is open."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption home(QStringList{QStringLiteral("home")},
                                  QStringLiteral("Keep the task list and settings in <folder> (over TICKWELL_HOME)."),
                                  QStringLiteral("folder"));
    const QCommandLineOption autostart(QStringList{QStringLiteral("autostart")},
                                       QStringLiteral("Start Tickwell at login (on) or no longer (off), then end."),
                                       QStringLiteral("on|off"));
    parser.addOption(home);
    parser.addOption(autostart);
    for (const QString& name : kQtValueOptions) {
        QCommandLineOption passed(name, QString(), QStringLiteral("value"));
        passed.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passed);
    }
    for (const QString& name : kQtFlagOptions) {
        QCommandLineOption passed(name);
        passed.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passed);
    }

    StartOptions options;
    const auto usageError = [&](const QString& message) {
        options.err = QCoreApplication::applicationName().toLower() + QStringLiteral(": ") + message +
                      QStringLiteral("\n\n") + parser.helpText();
        options.exitCode = 2;
    };
    if (!parser.parse(arguments)) {
        usageError(parser.errorText());
        return options;
    }
    if (parser.isSet(help)) {
        options.out = parser.helpText();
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
        usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
        return options;
    }
    if (parser.isSet(home)) {
        options.home = parser.value(home);
        if (options.home.isEmpty()) {
            usageError(QStringLiteral("--home needs a folder"));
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
            usageError(QStringLiteral("--autostart takes on or off, not '%1'").arg(parser.value(autostart)));
    }
    return options;
}

} // namespace tw
