#include "editing/frmCal.h"

#include "ui_frmCal.h"

#include "platform/clock.h"
#include "platform/ui.h"
#include "store/textforms.h"

namespace tw {

frmCal::frmCal(const QString& name, const Clock& clock, QWidget* parent)
    : QDialog(parent), clock_(clock), ui(std::make_unique<Ui::frmCal>()) {
    ui->setupUi(this);
    setObjectName(name);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    showToday();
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
