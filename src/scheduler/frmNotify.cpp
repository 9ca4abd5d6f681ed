#include "scheduler/frmNotify.h"

#include "ui_frmNotify.h"

#include "platform/ui.h"

#include <QShowEvent>

namespace tw {

frmNotify::frmNotify(ProgramState&, WindowRegistry&) : ui(std::make_unique<Ui::frmNotify>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
}

frmNotify::~frmNotify() = default;

void frmNotify::clearRows() {
    ui->lbTasks->clear();
    ui->lstDate->clear();
    ui->lstTime->clear();
}

void frmNotify::addRow(const QString& name, const QString& date, const QString& time) {
    ui->lbTasks->addItem(name);
    ui->lstDate->addItem(date);
    ui->lstTime->addItem(time);
}

int frmNotify::rowCount() const { return ui->lbTasks->count(); }

void frmNotify::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ui::centre(this);
}

} // namespace tw
