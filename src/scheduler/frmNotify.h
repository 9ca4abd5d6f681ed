#pragma once
// The missed-task window "Incomplete Scheduled Tasks": three parallel lists (task name, next
// date, next time), one row per task whose time passed without a run, filled by the scan.
// It centres itself when it opens and is deleted when closed (its lists go with it). It holds
// its layout and captions; what its buttons do is still to come.

#include <QWidget>
#include <memory>

namespace Ui { class frmNotify; }

namespace tw {

class ProgramState;
class WindowRegistry;

class frmNotify : public QWidget {
    Q_OBJECT
public:
    frmNotify(ProgramState& state, WindowRegistry& windows);
    ~frmNotify() override;

    Ui::frmNotify& controls() { return *ui; }

    // Empties the three lists together.
    void clearRows();
    // Adds one row: the task's name, next date and next time as text.
    void addRow(const QString& name, const QString& date, const QString& time);
    int rowCount() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::frmNotify> ui;
};

} // namespace tw
