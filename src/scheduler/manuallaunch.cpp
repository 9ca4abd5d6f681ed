#include "scheduler/manuallaunch.h"

#include "app/windowregistry.h"
#include "platform/database.h"
#include "platform/ui.h"
#include "scheduler/runerror.h"
#include "scheduler/taskrunner.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "views/frmMain.h"

namespace tw {

ManualLaunch::ManualLaunch(ProgramState& state, WindowRegistry& windows) : state_(state), windows_(windows) {}

void ManualLaunch::run() {
    frmMain& main = windows_.get<frmMain>();

    // A running tick finishes first (or its passes run out).
    state_.waitForIdle();

    QString taskName;
    try {
        state_.EndTaskRequested = false;
        state_.RecordBusy = false;
        state_.ScanInProgress = false;
        ui::setHourglass();
        main.setSelectionCommandsEnabled(false);
        main.Timer1().setEnabled(false);  // no tick during the launch

        const QString name = main.currentListText();
        main.setTaskListEnabled(false);
        ui::yield();
        state_.ensureOpen(state_.ListCursor);
        TableCursor& cursor = *state_.ListCursor;
        cursor.refresh();
        state_.RecordBusy = true;

        for (; !cursor.eof(); cursor.moveNext()) {
            if (textField(cursor, field::TASKNAME) != name)
                continue;
            taskName = name;
            TaskRunner(state_, windows_).run(cursor, RunOptions::manual(state_.AdvanceDateEnabled));
            break;
        }

        main.Timer1().setEnabled(true);
        // The list's data source is closed and opened afresh, so that it shows the table as
        // the launch left it.
        state_.openCursor(state_.ListCursor);
        main.setTaskListEnabled(true);
        ui::yield();
        ui::restorePointer();
        main.restoreCaption();
        state_.ScanInProgress = false;
        state_.RecordBusy = false;
    } catch (...) {
        endRunWithError(state_, main, taskName, std::current_exception());
    }
}

} // namespace tw
