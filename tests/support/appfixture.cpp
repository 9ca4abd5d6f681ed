#include "appfixture.h"

#include "app/startup.h"
#include "views/frmMain.h"

namespace tw::test {

AppFixture::AppFixture(bool withDatabase)
    : folder(withDatabase),
      clock(QDateTime(QDate(2026, 12, 21), QTime(10, 30, 5))),
      state(std::make_unique<ProgramState>(folder.path(), Seams{&dialogs, &clock, &programs, &help, &sound})),
      program(std::make_unique<Program>(*state)),
      engine(&program->engine()),
      windows(&program->windows()) {
    // Tests put the help document they need into the temporary folder.
    state->setHelpFolder(folder.path());
}

AppFixture::~AppFixture() {
    program.reset();
    state.reset();
}

bool AppFixture::start() { return StartupSequence(*state, *windows).run(); }

frmMain& AppFixture::main() { return windows->get<frmMain>(); }

} // namespace tw::test
