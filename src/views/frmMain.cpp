#include "views/frmMain.h"

#include "ui_frmMain.h"

#include "platform/ui.h"
#include "scheduler/manuallaunch.h"
#include "scheduler/scanloop.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "views/windowregistry.h"

#include <QCloseEvent>
#include <QMenu>

namespace tw {

frmMain::frmMain(ProgramState& state, WindowRegistry& windows)
    : state_(state),
      windows_(windows),
      ui(std::make_unique<Ui::frmMain>()),
      timer1_(new Timer(this)),
      tmrWait_(new Timer(this)),
      scanLoop_(std::make_unique<ScanLoop>(state, windows)),
      manualLaunch_(std::make_unique<ManualLaunch>(state, windows)) {
    ui->setupUi(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    tmrWait_->setObjectName(QStringLiteral("tmrWait"));
    tmrWait_->setInterval(0);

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

    connect(timer1_, &Timer::timeout, this, [this] { scanLoop_->tick(); });
    connect(tmrWait_, &Timer::timeout, this, [this] { ++state_.WaitSeconds; });
}

frmMain::~frmMain() = default;

void frmMain::refreshList() {
    ui->dblName->clear();
    if (!state_.ListCursor)
        return;
    TableCursor& cursor = *state_.ListCursor;
    QStringList names;
    for (cursor.refresh(); !cursor.eof(); cursor.moveNext())
        names << textField(cursor, field::TASKNAME);
    ui->dblName->addItems(names);
    if (!names.isEmpty())
        cursor.moveFirst();
}

void frmMain::setSelectionCommandsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(ui->cmdDelete), static_cast<QWidget*>(ui->cmdLaunch),
                       static_cast<QWidget*>(ui->cmdProperties)})
        w->setEnabled(enabled);
    for (QAction* a : {ui->mnuDelete, ui->mnuLaunch, ui->mnuProperties})
        a->setEnabled(enabled);
}

void frmMain::saveFixedSize() { fixedSize_ = size(); }

void frmMain::closeEvent(QCloseEvent* event) { QMainWindow::closeEvent(event); }

void frmMain::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

void frmMain::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) { return QMainWindow::eventFilter(watched, event); }

void frmMain::launchNow() {
    manualLaunch_->run();
    state_.RecordBusy = false;
    state_.ScanInProgress = false;
}

void frmMain::on_cmdLaunch_clicked() { launchNow(); }

void frmMain::on_mnuLaunch_triggered() { launchNow(); }

void frmMain::on_mnuEndTask_triggered() { state_.EndTaskRequested = true; }

} // namespace tw
