#pragma once
// The key syntax help: how to write the key strings of a macro, in a resizable window that
// its OK button or Esc closes (and so unloads).

#include <QWidget>
#include <memory>

namespace Ui { class frmMacroHelp; }

namespace tw {

class ProgramState;
class WindowRegistry;

class frmMacroHelp : public QWidget {
    Q_OBJECT
public:
    // Fills Text1 and centres the window on the screen.
    frmMacroHelp(ProgramState& state, WindowRegistry& windows);
    ~frmMacroHelp() override;

    Ui::frmMacroHelp& controls() { return *ui; }

    // Shows the help modeless (loading it when it is closed) and brings it forward.
    static frmMacroHelp& open(WindowRegistry& windows);

    // Text1 takes the window's width less 8 and height less 75 pixels; cmdBack stands 84
    // pixels from the right edge and 46 from the bottom edge.
    static constexpr int kTextWidthLess = 8;
    static constexpr int kTextHeightLess = 75;
    static constexpr int kButtonFromRight = 84;
    static constexpr int kButtonFromBottom = 46;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_cmdBack_clicked();

private:
    std::unique_ptr<Ui::frmMacroHelp> ui;
};

} // namespace tw
