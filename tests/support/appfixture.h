#pragma once
// The whole program in a test: a temporary program folder, the program state with the
// message-box responder, the settable clock and the program-control double, the scheduler
// engine, and the windows observing it.

#include "app/program.h"
#include "platform/helpwindow.h"
#include "recordingdialogs.h"
#include "recordingprograms.h"
#include "recordingsound.h"
#include "store/programstate.h"
#include "taskfixture.h"

#include <memory>

namespace tw {
class frmMain;
}

namespace tw::test {

class AppFixture {
public:
    // With `withDatabase` the folder starts with an empty tasks16.mdb.
    explicit AppFixture(bool withDatabase = true);
    ~AppFixture();

    // Runs the start-up sequence; false when it failed (its message is in dialogs.messages).
    bool start();
    frmMain& main();

    TaskFolder folder;
    RecordingDialogs dialogs;
    SettableClock clock;
    RecordingPrograms programs;
    HelpWindow help;
    RecordingSound sound;
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<Program> program;
    SchedulerEngine* engine;
    WindowRegistry* windows;
};

} // namespace tw::test
