#include "editing/frmMacro.h"

#include "ui_frmMacro.h"

#include "app/windowregistry.h"
#include "editing/frmMacroHelp.h"
#include "editing/macrostepeditor.h"
#include "platform/dialogs.h"
#include "platform/ui.h"
#include "store/programstate.h"

namespace tw {

frmMacro::frmMacro(ProgramState& state, WindowRegistry& windows, QWidget* parent)
    : QDialog(parent), state_(state), windows_(windows), ui(std::make_unique<Ui::frmMacro>()) {
    ui->setupUi(this);
    setFixedSize(size());
    editor_ = new MacroStepEditor(this);
    ui::centre(this);
}

frmMacro::~frmMacro() = default;

void frmMacro::writeMacro(TableCursor& cursor) const { editor_->save(cursor, MacroStepEditor::UnitsWithoutMacro::Write); }

void frmMacro::clearMacro() { editor_->clear(); }

bool frmMacro::hasMacro() const { return !editor_->firstLine().isEmpty(); }

void frmMacro::reject() { on_cmdCancel_clicked(); }

void frmMacro::on_cmdOK_clicked() {
    hide();
    emit macroKept();
}

void frmMacro::on_cmdCancel_clicked() {
    if (hasMacro()) {
        const int answer = state_.dialogs().messageBox(
            this, QStringLiteral("A macro will not be applied to this procedure, are you sure you want continue?"),
            MbYesNo + MbIconStop + MbDefaultButton2, QStringLiteral("Disregard Macro ?"));
        if (answer != AnswerYes)
            return;
        clearMacro();
    }
    emit macroDiscarded();
    hide();
}

void frmMacro::on_cmdHelp_clicked() { frmMacroHelp::open(windows_); }

} // namespace tw
