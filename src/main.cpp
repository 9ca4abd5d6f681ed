// Tickwell: builds the program state and the windows, runs the start-up sequence and the
// event loop.

#include "app/startup.h"
#include "app/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/helpwindow.h"
#include "platform/paths.h"
#include "platform/x11/x11programs.h"
#include "store/programstate.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The icons are compiled into the core library; make sure the linker keeps them.
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Tickwell"));
    QApplication::setApplicationVersion(QStringLiteral(TICKWELL_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tickwell.png")));

    tw::QtDialogs dialogs;
    tw::SystemClock clock;
    std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    tw::HelpWindow help;
    tw::ProgramState state(tw::paths::programFolder(), tw::Seams{&dialogs, &clock, programs.get(), &help});
    tw::WindowRegistry windows(state);

    if (!tw::StartupSequence(state, windows).run())
        return 1;
    return QApplication::exec();
}
