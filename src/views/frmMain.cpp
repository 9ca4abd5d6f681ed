#include "views/frmMain.h"

#include "ui_frmMain.h"

#include "app/windowregistry.h"
#include "editing/Form2.h"
#include "editing/frmWizard.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "reminders/frmReminderSetup.h"
#include "scheduler/engine.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"
#include "views/frmAbout.h"
#include "views/frmSchedule.h"
#include "views/settings.h"
#include "views/tasktablemodel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace tw {

namespace {

constexpr const char* kDeleteQuestion = "Are you sure you want to delete the task: '%1' ?";
constexpr const char* kDeleteTitle = "Delete this Task ?";
constexpr const char* kDeleteFailed = "There was an error while attempting to delete this task.";
constexpr const char* kDeleteFailedTitle = "Could Not Delete Task";
constexpr const char* kCloseQuestion =
    "If you close Tickwell your tasks will not be performed. Are you sure you want to quit?";
constexpr const char* kCloseTitle = "Close Tickwell ?";
constexpr int kActivationRetryMs = 200;

// Names are compared without surrounding blanks and without regard to case.
bool sameTaskName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Keys that move the list's current item: releasing one selects like a click.
bool isSelectionKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

} // namespace

frmMain::frmMain(ProgramState& state, WindowRegistry& windows)
    : state_(state),
      windows_(windows),
      engine_(windows.engine()),
      ui(std::make_unique<Ui::frmMain>()),
      tasks_(new TaskTableModel({{field::TASKNAME, QString(), [](const QVariant& v) { return v.toString(); }}}, this)),
      timer1_(&engine_.Timer1()) {
    ui->setupUi(this);
    ui->dblName->setModel(tasks_);
    // The window keeps its size: a title with the system menu, minimise and close, but no
    // maximise button; the size itself is fixed at start-up.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The menu separators carry names of their own.
    const auto nameSeparators = [](QMenu* menu, const QStringList& names) {
        int next = 0;
        for (QAction* action : menu->actions())
            if (action->isSeparator() && next < names.size())
                action->setObjectName(names[next++]);
    };
    nameSeparators(ui->mnuOptions, {QStringLiteral("mnudivider2"), QStringLiteral("mnudivider1")});
    nameSeparators(ui->mnuHelp, {QStringLiteral("mnudivider")});

    ui->dblName->viewport()->installEventFilter(this);
    ui->dblName->installEventFilter(this);
    connect(ui->dblName, &QListView::clicked, this, [this] { selectTask(); });
    connect(ui->dblName, &QListView::doubleClicked, this, [this] { openProperties(false); });
}

frmMain::~frmMain() = default;

Timer& frmMain::Timer1() { return engine_.Timer1(); }

Timer& frmMain::tmrWait() { return engine_.tmrWait(); }

void frmMain::refreshList() {
    const QModelIndex current = ui->dblName->currentIndex();
    const int row = current.row();
    // A row that was only made current (entered from the keyboard) stays unchosen.
    const bool chosen = ui->dblName->selectionModel()->isSelected(current);
    const QString text = currentListText();
    if (!state_.ListCursor)
        return;  // not started yet: the list keeps what start-up shows meanwhile
    // A command that closed the list's cursor (Launch Now, Advance All) leaves it to be
    // opened again here.
    state_.ensureOpen(state_.ListCursor);
    state_.ListCursor->refresh();
    tasks_->reload(state_.databasePath());
    if (row >= 0 && row < tasks_->recordCount() && tasks_->text(row) == text)
        ui->dblName->selectionModel()->setCurrentIndex(
            tasks_->index(row, 0), chosen ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
}

void frmMain::listTasks() {
    try {
        tasks_->reload(state_.databasePath());
    } catch (const std::exception&) {
        // The list stays empty until the cursors are open.
    }
}

void frmMain::setSelectionCommandsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(ui->cmdDelete), static_cast<QWidget*>(ui->cmdLaunch),
                       static_cast<QWidget*>(ui->cmdProperties)})
        w->setEnabled(enabled);
    for (QAction* a : {ui->mnuDelete, ui->mnuLaunch, ui->mnuProperties})
        a->setEnabled(enabled);
}

// The window manager is told the size is fixed, so it offers neither resizing nor maximising.
void frmMain::saveFixedSize() {
    fixedSize_ = size();
    setFixedSize(fixedSize_);
}

void frmMain::startScan() { timer1_->setEnabled(true); }

void frmMain::setScanInterval(qint32 ms) {
    state_.ScanIntervalMs = ms;
    timer1_->setInterval(ms);
}

// The task commands, Calendar and the list wait for a first task; the scan has nothing to do.
void frmMain::showEmptyList() {
    state_.TaskListEmpty = true;
    setListCommandsEnabled(false);
    timer1_->setEnabled(false);
}

void frmMain::liftEmptyList() {
    state_.TaskListEmpty = false;
    setListCommandsEnabled(true);
    startScan();
}

// What the empty list turns off: the list, Calendar and the menu's task commands.
void frmMain::setListCommandsEnabled(bool enabled) {
    ui->dblName->setEnabled(enabled);
    ui->cmdCalendar->setEnabled(enabled);
    for (QAction* a : {ui->mnuDelete, ui->mnuLaunch, ui->mnuProperties, ui->mnuCalendar})
        a->setEnabled(enabled);
}

void frmMain::setPreparing(bool preparing) {
    preparing_ = preparing;
    menuBar()->setEnabled(!preparing);
    if (preparing) {
        setNewEnabled(false);
        setSelectionCommandsEnabled(false);
    }
}

void frmMain::setTaskListEnabled(bool enabled) { ui->dblName->setEnabled(enabled); }

void frmMain::setNewEnabled(bool enabled) { ui->cmdAdd->setEnabled(enabled); }

void frmMain::setEndTaskEnabled(bool enabled) { ui->mnuEndTask->setEnabled(enabled); }

void frmMain::showScanTime(const QTime& time) { ui->lblScan->setText(textforms::timeHNnSsAmpm(time)); }

void frmMain::showWaitSeconds(int seconds) { ui->lblSeconds->setText(QStringLiteral("[%1]").arg(seconds)); }

void frmMain::clearWaitSeconds() { ui->lblSeconds->clear(); }

void frmMain::setCaption(const QString& text) { setWindowTitle(text); }

void frmMain::restoreCaption() { setWindowTitle(QStringLiteral("Tickwell")); }

QString frmMain::currentListText() const {
    const QModelIndex current = ui->dblName->currentIndex();
    return current.isValid() ? tasks_->text(current.row()) : QString();
}

bool frmMain::propertiesVisible() const { return windows_.isVisible<Form2>(); }

// A click in the list selects its task for the task commands.
void frmMain::selectTask() {
    if (preparing_ || !ui->dblName->currentIndex().isValid())
        return;
    selectedName_ = currentListText();
    state_.SelectedTaskName = selectedName_;
    ui->mnuLaunch->setEnabled(true);
    ui->mnuProperties->setEnabled(true);
    ui->cmdLaunch->setEnabled(true);
    ui->cmdProperties->setEnabled(true);
    if (!state_.ScanInProgress)
        timer1_->setEnabled(true);
    if (!propertiesVisible()) {
        ui->cmdDelete->setEnabled(true);
        ui->mnuDelete->setEnabled(true);
    }
}

// A right release pops up the "&Options" menu at the pointer. A left release is left to the
// list, which then reports the click.
void frmMain::listButtonReleased(Qt::MouseButton button, const QPoint& globalPos) {
    if (button == Qt::RightButton)
        ui::yield();
    selectedName_ = currentListText();
    if (button == Qt::RightButton && !preparing_)
        ui->mnuOptions->popup(globalPos);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->dblName->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            selectedName_ = currentListText();
            // A right press leaves the selection alone: the pop-up acts on the selected task.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            listButtonReleased(mouse->button(), mouse->globalPosition().toPoint());
            if (mouse->button() == Qt::RightButton)
                return true;
            break;
        }
        default:
            break;
        }
    } else if (watched == ui->dblName && event->type() == QEvent::FocusIn) {
        // Entered from the keyboard with no current task, the list makes its first task the
        // current one without choosing it, so that a screen reader says where the user is.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && !ui->dblName->currentIndex().isValid() && tasks_->rowCount() > 0)
            ui->dblName->selectionModel()->setCurrentIndex(tasks_->index(0, 0), QItemSelectionModel::NoUpdate);
    } else if (watched == ui->dblName && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && isSelectionKey(key->key()))
            selectTask();
    }
    return QMainWindow::eventFilter(watched, event);
}

// "&New..." pops up the "N&ew" menu beside the button.
void frmMain::on_cmdAdd_clicked() {
    state_.waitForIdle();
    ui->mnuNew->popup(ui->cmdAdd->mapToGlobal(QPoint(ui->cmdAdd->width(), 0)));
    ui::yield();
}

// "&Procedure..." opens the new-task wizard modeless, or brings the open one forward.
void frmMain::on_mnuNewTask_triggered() {
    ui::setHourglass();
    frmWizard& wizard = windows_.get<frmWizard>();
    connect(&wizard, &frmWizard::taskAdded, this, &frmMain::wizardTaskAdded, Qt::UniqueConnection);
    wizard.show();
    wizard.raise();
    wizard.activateWindow();
    ui::yield();
    ui::restorePointer();
}

// The wizard added a task: list it, lift the empty state of a list that had none, and scan.
void frmMain::wizardTaskAdded() {
    refreshList();
    if (state_.TaskListEmpty)
        liftEmptyList();
    startScan();
}

void frmMain::on_cmdDelete_clicked() { deleteTask(); }

void frmMain::on_mnuDelete_triggered() { deleteTask(); }

void frmMain::deleteTask() {
    ui::setHourglass();
    state_.waitForIdle();
    const int answer = state_.dialogs().messageBox(this, QString::fromLatin1(kDeleteQuestion).arg(state_.SelectedTaskName),
                                                   MbYesNo + MbIconStop + MbDefaultButton2,
                                                   QString::fromLatin1(kDeleteTitle));
    if (answer != AnswerYes) {
        state_.RecordBusy = false;
        ui::restorePointer();
        ui->dblName->setEnabled(true);
        return;
    }

    try {
        const QString name = currentListText();
        state_.RecordBusy = true;
        // The list's cursor is reopened on a new connection, so it sees every commit.
        state_.openCursor(state_.ListCursor);
        timer1_->setEnabled(false);

        TableCursor& cursor = *state_.ListCursor;
        for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
            if (sameTaskName(textField(cursor, field::TASKNAME), name)) {
                cursor.deleteRecord();
                cursor.refresh();
                if (state_.PropsCursor)
                    state_.PropsCursor->refresh();
                break;
            }
        }

        ui::yield();
        ui::restorePointer();
        setSelectionCommandsEnabled(false);
        ui->dblName->setCurrentIndex(QModelIndex());
        refreshList();
        if (state_.ListCursor->recordCount() < 1)
            showEmptyList();
        state_.RecordBusy = false;
        ui::restorePointer();
        if (!state_.TaskListEmpty) {
            ui->dblName->setEnabled(true);
            // The other tasks keep their schedule.
            timer1_->setEnabled(true);
        }
    } catch (const std::exception&) {
        setSelectionCommandsEnabled(false);
        try {
            if (state_.ListCursor && state_.ListCursor->recordCount() < 1)
                showEmptyList();
        } catch (const std::exception&) {
            // The count is unknown: the list keeps its state.
        }
        state_.RecordBusy = false;
        ui::restorePointer();
        state_.dialogs().messageBox(this, QString::fromLatin1(kDeleteFailed), MbOk, QString::fromLatin1(kDeleteFailedTitle));
        if (!state_.TaskListEmpty) {
            ui->dblName->setEnabled(true);
            timer1_->setEnabled(true);
        }
    }
}

void frmMain::on_cmdProperties_clicked() { openProperties(true); }

void frmMain::on_mnuProperties_triggered() { openProperties(true); }

// Opens the properties dialog on the list's current task. While it is open the task cannot
// be deleted from here.
void frmMain::openProperties(bool wait) {
    if (preparing_)
        return;
    ui::setHourglass();
    if (wait)
        state_.waitForIdle();
    state_.SelectedTaskName = currentListText();
    ui::yield();
    Form2& properties = windows_.get<Form2>();
    properties.Move_Props();
    ui->cmdDelete->setEnabled(false);
    ui->mnuDelete->setEnabled(false);
    ui::restorePointer();
    properties.show();
    properties.raise();
    properties.activateWindow();
    ui::yield();
}

void frmMain::on_cmdCalendar_clicked() { showSchedule(); }

void frmMain::on_mnuCalendar_triggered() { showSchedule(); }

// The schedule view is a snapshot: each open reads the table anew.
void frmMain::showSchedule() {
    state_.waitForIdle();
    ui::setHourglass();
    delete windows_.find<frmSchedule>();
    try {
        frmSchedule& schedule = windows_.get<frmSchedule>();
        ui::restorePointer();
        schedule.show();
        schedule.raise();
        schedule.activateWindow();
    } catch (const std::exception&) {
        delete windows_.find<frmSchedule>();
        ui::restorePointer();
        state_.dialogs().messageBox(this, QString::fromLatin1(frmSchedule::kReadFailed), MbOk + MbIconExclamation);
    }
}

// The help document is shipped with the program (see paths::helpFolder()). A missing document
// is not reported.
void frmMain::on_mnuContents_triggered() { state_.help().showContents(state_.helpPath(), this); }

// "&Reminder...": the reminder setup, modeless.
void frmMain::on_mnuNewRemind_triggered() { windows_.get<frmReminderSetup>().showModeless(); }

void frmMain::on_mnuAbout_triggered() {
    frmAbout& about = windows_.get<frmAbout>();
    about.show();
    about.raise();
    about.activateWindow();
}

void frmMain::on_cmdClose_clicked() { closeProgram(); }

bool frmMain::closeProgram() {
    // A second close while the question is shown leaves the first one to answer.
    if (closing_)
        return false;
    closing_ = true;
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{closing_};

    ui::setHourglass();
    state_.waitForIdle();

    Timer& waitTimer = engine_.tmrWait();
    const bool waitTimerEnabled = waitTimer.isEnabled();
    timer1_->setEnabled(false);
    waitTimer.setEnabled(false);
    ui::yield();
    try {
        refreshList();
    } catch (const std::exception&) {
        // The list keeps what it showed; closing goes on.
    }
    setSelectionCommandsEnabled(false);
    ui::yield();
    ui::restorePointer();

    bool end = true;
    if (settings::confirmOnClose(state_.settingsPath()))
        end = state_.dialogs().messageBox(this, QString::fromLatin1(kCloseQuestion), MbYesNo + MbIconQuestion + MbDefaultButton2,
                                          QString::fromLatin1(kCloseTitle)) == AnswerYes;
    if (!end) {
        // The program goes on: scanning resumes, and so does a macro wait that was counting.
        timer1_->setEnabled(true);
        waitTimer.setEnabled(waitTimerEnabled);
        return false;
    }

    if (state_.ListCursor)
        state_.ListCursor->close();
    ui::yield();
    ui::yield();
    if (endProgram_) {
        endProgram_();
        return true;
    }
    // Every commit is already in the database file; nothing else may run now.
    state_.closeCursors();
    std::fflush(nullptr);
    std::_Exit(0);
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (closeProgram())
        event->accept();
    else
        event->ignore();
}

// The window keeps the size saved at start-up; minimising is left alone.
void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (fixedSize_.isValid() && !isMinimized() && size() != fixedSize_)
        resize(fixedSize_);
}

// Becoming the active window shows tasks added or changed meanwhile.
void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshOnActivation();
}

// A record operation (a launch, a delete) may stand on a record of ListCursor across its
// yields; refreshing would move the cursor under it. The refresh then waits until it is done.
void frmMain::refreshOnActivation() {
    if (state_.RecordBusy || (state_.ListCursor && state_.ListCursor->isEditing())) {
        QTimer::singleShot(kActivationRetryMs, this, [this] {
            if (isActiveWindow())
                refreshOnActivation();
        });
        return;
    }
    try {
        refreshList();
    } catch (const std::exception&) {
        // The list keeps what it showed until the next activation.
    }
}

void frmMain::launchNow() {
    engine_.launchNow([this] { return currentListText(); });
}

void frmMain::AutoAdvance() { engine_.AutoAdvance(); }

void frmMain::on_cmdLaunch_clicked() { launchNow(); }

void frmMain::on_mnuLaunch_triggered() { launchNow(); }

void frmMain::on_mnuEndTask_triggered() { engine_.endTask(); }

} // namespace tw
