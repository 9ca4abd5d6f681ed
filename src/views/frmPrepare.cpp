#include "views/frmPrepare.h"

#include "ui_frmPrepare.h"

namespace tw {

frmPrepare::frmPrepare(ProgramState&, WindowRegistry&) : ui(std::make_unique<Ui::frmPrepare>()) {
    ui->setupUi(this);
    setFixedSize(size());
}

frmPrepare::~frmPrepare() = default;

void frmPrepare::setProgress(int percent) {
    ui->lblStatus->setText(QStringLiteral("%1%").arg(percent));
    ui->Gauge1->setValue(percent);
}

} // namespace tw
