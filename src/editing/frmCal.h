#pragma once
// The date picker "Set Date": a month calendar opened on today. OK, or a double click (or
// Enter) on a day, hands the selected date on as "mm/dd/yy" and closes; Cancel and Esc close
// without a date. One class serves the wizard's, the properties dialog's and the reminder
// setup's calendars (frmCal, frmCal4Prop, frmCal4Rem), told apart by their objectName.

#include <QDialog>
#include <memory>

namespace Ui { class frmCal; }

namespace tw {

class Clock;

class frmCal : public QDialog {
    Q_OBJECT
public:
    // `name` is the picker's name; today comes from `clock`.
    frmCal(const QString& name, const Clock& clock, QWidget* parent);
    ~frmCal() override;

    Ui::frmCal& controls() { return *ui; }

signals:
    // The user accepted `date` ("mm/dd/yy").
    void picked(const QString& date);

private slots:
    void on_Mh3dCalendar1_selectionChanged();
    void on_Mh3dCalendar1_activated(const QDate& date);
    void on_cmdToday_clicked();
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();

private:
    void showToday();
    void nameMonthButtons(int year, int month);

    const Clock& clock_;
    std::unique_ptr<Ui::frmCal> ui;
};

} // namespace tw
