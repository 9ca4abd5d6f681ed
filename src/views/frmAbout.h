#pragma once
// The about box: the program's name and the version it was built as.

#include <QWidget>
#include <memory>

namespace Ui { class frmAbout; }

namespace tw {

class ProgramState;
class WindowRegistry;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    frmAbout(ProgramState& state, WindowRegistry& windows);
    ~frmAbout() override;

private slots:
    void on_cmdOK_clicked();

private:
    std::unique_ptr<Ui::frmAbout> ui;
};

} // namespace tw
