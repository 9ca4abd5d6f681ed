#include "views/frmNotify.h"

#include "ui_frmNotify.h"

#include "app/windowregistry.h"
#include "editing/Form2.h"
#include "platform/accessible.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "views/frmMain.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>

namespace tw {

frmNotify::frmNotify(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::frmNotify>()) {
    ui->setupUi(this);
    accessible::setRole(this, QAccessible::Dialog);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    // Whichever list the user clicks or moves in, the other two follow it to the same row.
    for (QListWidget* list : {ui->lbTasks, ui->lstDate, ui->lstTime})
        connect(list, &QListWidget::currentRowChanged, this, &frmNotify::selectRow);
    // Esc closes the window as Close does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &frmNotify::on_cmdClose_clicked);
}

frmNotify::~frmNotify() = default;

void frmNotify::clearRows() {
    ui->lbTasks->clear();
    ui->lstDate->clear();
    ui->lstTime->clear();
}

void frmNotify::addRow(const QString& name, const QString& date, const QString& time, qint64 taskId) {
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, taskId);
    ui->lbTasks->addItem(item);
    ui->lstDate->addItem(date);
    ui->lstTime->addItem(time);
}

int frmNotify::rowCount() const { return ui->lbTasks->count(); }

QString frmNotify::taskName(int row) const {
    const QListWidgetItem* item = ui->lbTasks->item(row);
    return item ? item->text() : QString();
}

qint64 frmNotify::taskId(int row) const {
    const QListWidgetItem* item = ui->lbTasks->item(row);
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

void frmNotify::setRowDate(int row, const QString& date) {
    if (QListWidgetItem* item = ui->lstDate->item(row))
        item->setText(date);
}

void frmNotify::setRowTime(int row, const QString& time) {
    if (QListWidgetItem* item = ui->lstTime->item(row))
        item->setText(time);
}

void frmNotify::selectRow(int row) {
    if (row < 0)
        return;
    for (QListWidget* list : {ui->lbTasks, ui->lstDate, ui->lstTime}) {
        const QListWidgetItem* item = list->item(row);
        if (item && (list->currentRow() != row || !item->isSelected()))
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
}

void frmNotify::setCommandsEnabled(bool enabled) {
    ui->cmdAutoAdvance->setEnabled(enabled);
    ui->cmdReSchedule->setEnabled(enabled);
}

void frmNotify::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ui::centre(this);
}

// The buttons' waiting step: first for the record in use, then for the scan.
void frmNotify::waitWhileBusy() {
    while (state_.RecordBusy)
        ui::yield();
    while (state_.ScanInProgress)
        ui::yield();
}

void frmNotify::on_cmdAutoAdvance_clicked() {
    ui::setHourglass();
    // A bounded wait that leaves the flags to their owners: a scan may still be running.
    state_.yieldWhileBusy();
    if (ui->chkRetro->isChecked())
        state_.RetroScanEnabled = false;
    setCommandsEnabled(false);
    QPointer<frmNotify> self(this);
    windows_.get<frmMain>().AutoAdvance();
    if (self)
        setCommandsEnabled(true);
    ui::restorePointer();
}

void frmNotify::on_cmdReSchedule_clicked() {
    ui::setHourglass();
    QPointer<frmNotify> self(this);
    waitWhileBusy();
    if (!self) {
        ui::restorePointer();
        return;
    }
    setCommandsEnabled(false);
    state_.PropertiesOpen = true;
    if (rowCount() > 0) {
        if (ui->lbTasks->selectedItems().isEmpty())
            selectRow(0);
        const int row = ui->lbTasks->currentRow();
        state_.SelectedTaskName = taskName(row);
        for (QListWidget* list : {ui->lbTasks, ui->lstTime, ui->lstDate})
            delete list->takeItem(row);
        selectRow(ui->lbTasks->currentRow());
        Form2& properties = windows_.get<Form2>();
        properties.show();
        properties.Do_Resched();
    }
    if (self && rowCount() == 0) {
        state_.NotifyPending = false;
        closingEmpty_ = true;
        close();
    } else if (self) {
        setCommandsEnabled(true);
    }
    ui::restorePointer();
}

void frmNotify::on_cmdClose_clicked() { close(); }

void frmNotify::closeEvent(QCloseEvent* event) {
    if (!closingEmpty_) {
        ui::setHourglass();
        waitWhileBusy();
        state_.NotifyPending = false;
        state_.RetroScanEnabled = !ui->chkRetro->isChecked();
    }
    QWidget::closeEvent(event);
    ui::restorePointer();
}

} // namespace tw
