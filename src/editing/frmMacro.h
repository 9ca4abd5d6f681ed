#pragma once
// The macro builder: the macro step editor in a dialog of its own, shown modeless by the
// new-task wizard. Hiding it keeps its contents for the wizard's Finish.

#include <QDialog>
#include <memory>

namespace Ui { class frmMacro; }

namespace tw {

class MacroStepEditor;
class ProgramState;
class TableCursor;
class WindowRegistry;

class frmMacro : public QDialog {
    Q_OBJECT
public:
    // Centres the builder on the screen with every unit list on "Seconds".
    frmMacro(ProgramState& state, WindowRegistry& windows, QWidget* parent = nullptr);
    ~frmMacro() override;

    Ui::frmMacro& controls() { return *ui; }

    // Writes the macro into the record that `cursor` is adding or editing, with the units
    // written also when there is no macro. Throws StoreError.
    void writeMacro(TableCursor& cursor) const;
    // Empties the five lines and unchecks the four pauses (the empty editor).
    void clearMacro();
    // True when line 1 holds a key string: a macro will be written.
    bool hasMacro() const;

signals:
    // OK: the macro is kept for the wizard ("Edit Macro").
    void macroKept();
    // Cancel: no macro will be applied ("Create &Macro").
    void macroDiscarded();

public slots:
    // Esc and the title bar's close act as Cancel.
    void reject() override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();
    void on_cmdHelp_clicked();

private:
    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmMacro> ui;
    MacroStepEditor* editor_;
};

} // namespace tw
