#pragma once
// The time picker "Set Time": a clock face opened on the current time, set with the mouse
// (left button: minute, right button: hour, the "am"/"pm" buttons: the half of the day). OK
// hands the time on as "hh:nn AM/PM" and closes; Cancel and Esc close without a time. One
// class serves the wizard's, the properties dialog's and the reminder setup's clocks
// (frmCalWiz, Form3, frmRemClock), told apart by their objectName.

#include <QDialog>
#include <memory>

namespace Ui { class frmClock; }

namespace tw {

class Clock;

class frmClock : public QDialog {
    Q_OBJECT
public:
    // `name` is the picker's name; the current time comes from `clock`.
    frmClock(const QString& name, const Clock& clock, QWidget* parent);
    ~frmClock() override;

    Ui::frmClock& controls() { return *ui; }
    // The time picked so far, in the clock's own form ("02:07 p", "2:07  am", ...).
    const QString& PickedTime() const { return pickedTime_; }

signals:
    // The user accepted `time` ("hh:nn AM/PM").
    void picked(const QString& time);

private slots:
    void on_picClock_timeChanged(const QString& time);
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();

private:
    std::unique_ptr<Ui::frmClock> ui;
    QString pickedTime_;
};

} // namespace tw
