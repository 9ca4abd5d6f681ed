#pragma once
// The small progress window shown while the task list is prepared at start-up.

#include <QWidget>
#include <memory>

namespace Ui { class frmPrepare; }

namespace tw {

class ProgramState;
class WindowRegistry;

class frmPrepare : public QWidget {
    Q_OBJECT
public:
    frmPrepare(ProgramState& state, WindowRegistry& windows);
    ~frmPrepare() override;

    // Centres the window on the screen, shows it and paints it as soon as the window system
    // has mapped it.
    void open();
    // Sets the gauge to `percent` and the label to "<percent>%", and paints them at once.
    void setProgress(int percent);

private:
    std::unique_ptr<Ui::frmPrepare> ui;
};

} // namespace tw
