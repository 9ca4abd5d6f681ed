#include "scheduler/manuallaunch.h"

#include "ui_frmMain.h"

#include "platform/database.h"
#include "platform/ui.h"
#include "scheduler/runerror.h"
#include "scheduler/taskrunner.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "views/frmMain.h"
#include "views/windowregistry.h"

#include <QListWidget>

namespace tw {

ManualLaunch::ManualLaunch(ProgramState& state, WindowRegistry& windows) : state_(state), windows_(windows) {}

void ManualLaunch::run() {
    frmMain& main = windows_.get<frmMain>();
    auto& c = main.controls();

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

        const QListWidgetItem* selected = c.dblName->currentItem();
        const QString name = selected ? selected->text() : QString();
        c.dblName->setEnabled(false);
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
        c.dblName->setEnabled(true);
        ui::yield();
        ui::restorePointer();
        main.setWindowTitle(QStringLiteral("Tickwell"));
        state_.ScanInProgress = false;
        state_.RecordBusy = false;
    } catch (...) {
        endRunWithError(state_, main, taskName, std::current_exception());
    }
}

} // namespace tw
