#include "views/frmPrepare.h"

#include "ui_frmPrepare.h"

#include "platform/accessible.h"
#include "platform/ui.h"

namespace tw {

frmPrepare::frmPrepare(ProgramState&, WindowRegistry&) : ui(std::make_unique<Ui::frmPrepare>()) {
    ui->setupUi(this);
    accessible::setRole(this, QAccessible::Dialog);
    setFixedSize(size());
}

frmPrepare::~frmPrepare() = default;

void frmPrepare::setProgress(int percent) {
    ui->lblStatus->setText(QStringLiteral("%1%").arg(percent));
    ui->Gauge1->setValue(percent);
    // The start-up blocks between its steps, so the window is painted now rather than when
    // events are next processed.
    repaint();
}

void frmPrepare::open() {
    ui::centre(this);
    ui::showPainted(this);
}

} // namespace tw
