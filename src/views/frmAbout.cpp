#include "views/frmAbout.h"

#include "ui_frmAbout.h"

#include "platform/accessible.h"
#include "platform/ui.h"

#include <QKeySequence>
#include <QShortcut>

namespace tw {

frmAbout::frmAbout(ProgramState&, WindowRegistry&) : ui(std::make_unique<Ui::frmAbout>()) {
    ui->setupUi(this);
    accessible::setRole(this, QAccessible::Dialog);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->lblVersion->setText(QStringLiteral("Version %1").arg(QStringLiteral(TICKWELL_VERSION)));
    setFixedSize(size());
    ui::centre(this);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &frmAbout::on_cmdOK_clicked);
}

frmAbout::~frmAbout() = default;

void frmAbout::on_cmdOK_clicked() { hide(); }

} // namespace tw
