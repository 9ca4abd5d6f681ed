#pragma once
// The task properties dialog. So far it holds its caption, the tabbed control SSTab1 with its
// five pages, the next launch date and time boxes on the "Frequency" page (which the scan
// fills when it advances the task the dialog shows) and InitDB; the task's other fields, the
// preferences page and the commands are still to come.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui { class Form2; }
class QDate;
class QTime;

namespace tw {

class ProgramState;
class WindowRegistry;

class Form2 : public QDialog {
    Q_OBJECT
public:
    Form2(ProgramState& state, WindowRegistry& windows);
    ~Form2() override;

    Ui::Form2& controls() { return *ui; }

    // Opens the dialog's own connection and PropsCursor on Tasks and, unless TaskListEmpty,
    // moves to the first record. Throws StoreError.
    void InitDB();

    // Shows a new next launch in txtNewDate ("mm/dd/yy") and txtNewTime ("hh:nn AM/PM") when
    // PropsCursor stands on the task named `taskName`; otherwise the boxes keep their text.
    void showNextLaunch(const QString& taskName, const QDate& date, const QTime& time);

private:
    ProgramState& state_;
    std::unique_ptr<Ui::Form2> ui;
};

} // namespace tw
