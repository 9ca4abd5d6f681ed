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

    // Sets the gauge to `percent` and the label to "<percent>%".
    void setProgress(int percent);

private:
    std::unique_ptr<Ui::frmPrepare> ui;
};

} // namespace tw
