#include "editing/frmFreq.h"

#include "ui_frmFreq.h"

#include "platform/dialogs.h"
#include "platform/ui.h"
#include "reminders/frmReminderSetup.h"
#include "store/programstate.h"
#include "app/windowregistry.h"

namespace tw {

frmFreq::frmFreq(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::frmFreq>()) {
    ui->setupUi(this);
    group_ = new FrequencyGroup(this, QStringLiteral("Frame5"));
    connect(group_, &FrequencyGroup::intervalFocusWanted, this, [this] { ui->txtInterval->setFocus(); });
    connect(group_, &FrequencyGroup::everyCleared, this, [this] { ui->cmdOK->setFocus(); });
    discard();
}

frmFreq::~frmFreq() = default;

void frmFreq::showModeless() {
    show();
    if (centreOnShow_) {
        ui::centre(this);
        centreOnShow_ = false;
    }
    raise();
    activateWindow();
}

QString frmFreq::firstSelectedCode(std::initializer_list<FreqOption> order) const {
    return group_->firstSelectedCode(order);
}

QString frmFreq::captionOf(FreqOption option) {
    switch (option) {
    case FreqOption::Once: return QStringLiteral("Once");
    case FreqOption::Minutes: return QStringLiteral("Minutes");
    case FreqOption::Hourly: return QStringLiteral("Hourly");
    case FreqOption::Daily: return QStringLiteral("Daily");
    case FreqOption::Weekly: return QStringLiteral("Weekly");
    case FreqOption::Weekdays: return QStringLiteral("Weekdays");
    case FreqOption::Weekends: return QStringLiteral("Weekends");
    case FreqOption::BiWeekly: return QStringLiteral("Bi-Weekly");
    case FreqOption::Monthly: return QStringLiteral("Monthly");
    case FreqOption::Quarterly: return QStringLiteral("Quarterly");
    case FreqOption::Yearly: return QStringLiteral("Yearly");
    }
    return QString();
}

void frmFreq::discard() {
    group_->reset();
    centreOnShow_ = true;
}

void frmFreq::on_cmdOK_clicked() {
    if (group_->every() && group_->intervalDigits().isEmpty()) {
        state_.dialogs().messageBox(this, QString::fromLatin1(kNoIntervalMessage), MbOk);
        ui->txtInterval->setFocus();
        return;
    }
    const auto chosen = group_->firstSelected(FrequencyGroup::kAllOptions);
    if (frmReminderSetup* setup = windows_.find<frmReminderSetup>())
        setup->showFrequency(captionOf(chosen.value_or(FreqOption::Once)), ui->txtInterval->text());
    hide();
}

void frmFreq::on_cmdCancel_clicked() { reject(); }

void frmFreq::reject() {
    QDialog::reject();
    discard();
}

} // namespace tw
