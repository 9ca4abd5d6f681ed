#include "views/frmAbout.h"

#include "ui_frmAbout.h"

#include "platform/ui.h"

namespace tw {

frmAbout::frmAbout(ProgramState&, WindowRegistry&) : ui(std::make_unique<Ui::frmAbout>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->lblVersion->setText(QStringLiteral("Version %1").arg(QStringLiteral(TICKWELL_VERSION)));
    setFixedSize(size());
    ui::centre(this);
}

frmAbout::~frmAbout() = default;

void frmAbout::on_cmdOK_clicked() { hide(); }

} // namespace tw
