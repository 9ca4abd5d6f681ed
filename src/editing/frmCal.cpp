#include "editing/frmCal.h"

#include "ui_frmCal.h"

#include "editing/calendardays.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "store/textforms.h"

#include <QCalendarWidget>
#include <QLocale>

namespace tw {

frmCal::frmCal(const QString& name, const Clock& clock, QWidget* parent)
    : QDialog(parent), clock_(clock), ui(std::make_unique<Ui::frmCal>()) {
    readCalendarDaysAsDates();
    ui->setupUi(this);
    setObjectName(name);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->Mh3dCalendar1, &QCalendarWidget::currentPageChanged, this, &frmCal::nameMonthButtons);
    showToday();
    nameMonthButtons(ui->Mh3dCalendar1->yearShown(), ui->Mh3dCalendar1->monthShown());
    setFixedSize(sizeHint());
    ui::centre(this);
}

frmCal::~frmCal() = default;

void frmCal::showToday() {
    const QDate today = clock_.today();
    ui->Mh3dCalendar1->setSelectedDate(today);
    ui->Mh3dCalendar1->setCurrentPage(today.year(), today.month());
    on_Mh3dCalendar1_selectionChanged();
}

void frmCal::nameMonthButtons(int year, int month) {
    // The calendar's own arrow buttons carry no text: a listener hears the month each one
    // goes to, and the day grid by the month it shows.
    const QDate shown(year, month, 1);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto monthName = [&english](const QDate& date) { return english.toString(date, QStringLiteral("MMMM yyyy")); };
    auto* calendar = ui->Mh3dCalendar1;
    if (auto* previous = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(QStringLiteral("Previous month, ") + monthName(shown.addMonths(-1)));
    if (auto* next = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(QStringLiteral("Next month, ") + monthName(shown.addMonths(1)));
    if (auto* yearBox = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_yearedit")))
        yearBox->setAccessibleName(QStringLiteral("Year"));
    if (auto* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        days->setAccessibleName(QStringLiteral("Days of ") + monthName(shown));
}

void frmCal::on_Mh3dCalendar1_selectionChanged() {
    ui->Text1->setText(textforms::dateMmDdYy(ui->Mh3dCalendar1->selectedDate()));
}

void frmCal::on_Mh3dCalendar1_activated(const QDate&) { on_cmdOK_clicked(); }

void frmCal::on_cmdToday_clicked() { showToday(); }

void frmCal::on_cmdOK_clicked() {
    // Text1 always holds the selection in our own form, so it always reads back.
    const std::optional<QDate> date = textforms::parseDate(ui->Text1->text(), clock_.today());
    emit picked(textforms::dateMmDdYy(date.value_or(ui->Mh3dCalendar1->selectedDate())));
    accept();
}

void frmCal::on_cmdCancel_clicked() { reject(); }

} // namespace tw
