#include "scheduler/manuallaunch.h"

#include "platform/database.h"
#include "platform/eventloop.h"
#include "scheduler/engine.h"
#include "scheduler/runerror.h"
#include "scheduler/runobserver.h"
#include "scheduler/taskrunner.h"
#include "store/programstate.h"
#include "store/taskrecord.h"

namespace tw {

ManualLaunch::ManualLaunch(SchedulerEngine& engine) : engine_(engine) {}

void ManualLaunch::run(const std::function<QString()>& selectedName) {
    ProgramState& state = engine_.state();
    RunObserver& observer = engine_.observer();

    // A running tick finishes first (or its passes run out).
    state.waitForIdle();

    QString taskName;
    try {
        state.EndTaskRequested = false;
        state.RecordBusy = false;
        state.ScanInProgress = false;
        observer.busy(true);
        observer.selectionCommandsEnabled(false);
        engine_.Timer1().setEnabled(false);  // no tick during the launch

        const QString name = selectedName();
        observer.taskListEnabled(false);
        ui::yield();
        state.ensureOpen(state.ListCursor);
        TableCursor& cursor = *state.ListCursor;
        cursor.refresh();
        state.RecordBusy = true;

        for (; !cursor.eof(); cursor.moveNext()) {
            if (textField(cursor, field::TASKNAME) != name)
                continue;
            taskName = name;
            TaskRunner(engine_).run(cursor, RunOptions::manual(state.AdvanceDateEnabled));
            break;
        }

        engine_.Timer1().setEnabled(true);
        // The list's data source is closed and opened afresh, so that it shows the table as
        // the launch left it.
        state.openCursor(state.ListCursor);
        observer.taskListEnabled(true);
        ui::yield();
        observer.busy(false);
        observer.caption(QString::fromLatin1(kNormalCaption));
        state.ScanInProgress = false;
        state.RecordBusy = false;
    } catch (...) {
        endRunWithError(engine_, taskName, std::current_exception());
    }
}

} // namespace tw
