#include "editing/frmWizard.h"

#include "ui_frmWizard.h"

#include "app/windowregistry.h"
#include "editing/frequencygroup.h"
#include "editing/frmMacro.h"
#include "editing/frmMacroHelp.h"
#include "editing/pickers.h"
#include "editing/programbrowse.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

#include <QEvent>

#include <array>

namespace tw {

namespace {

constexpr int kFirstPage = 1;
constexpr int kWhenPage = 4;
constexpr int kLastPage = 6;

// What the masked date and time boxes show when nothing has been typed.
const QString kEmptyDate = QStringLiteral("__/__/__");
const QString kEmptyTime = QStringLiteral("__:__ __");

} // namespace

frmWizard::frmWizard(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::frmWizard>()) {
    ui->setupUi(this);
    setFixedSize(size());
    freq_ = new FrequencyGroup(this, QStringLiteral("Frame5"));
    connect(freq_, &FrequencyGroup::intervalFocusWanted, this, [this] { ui->txtInterval->setFocus(); });
    connect(freq_, &FrequencyGroup::everyCleared, this, [this] { ui->cmdNext->setFocus(); });
    ui::centre(this);
    page_ = kFirstPage;
    showPage(page_);
    freq_->reset();
}

frmWizard::~frmWizard() = default;

void frmWizard::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        ui->txtName->setFocus();
    }
}

std::array<QWidget*, 6> frmWizard::frames() const {
    return {ui->frameOpening, ui->frameFilename, ui->frameOften, ui->frameWhen, ui->frameMacro, ui->frameFinish};
}

void frmWizard::showFrame(int page) {
    for (QWidget* frame : frames())
        frame->hide();
    ui->cmdFinish->hide();
    ui->cmdNext->setDefault(true);
    frames()[static_cast<std::size_t>(page - 1)]->show();
    ui->cmdBack->setEnabled(page > kFirstPage);
    ui->cmdNext->setEnabled(page < kLastPage);
}

void frmWizard::focusPage(int page) {
    // The focus would otherwise stay on a control of the hidden page or fall to Back, and
    // Enter would press that instead of moving on. It goes to the page's first control in
    // the tab order, or to Finish on the summary.
    QWidget* frame = frames()[static_cast<std::size_t>(page - 1)];
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (frame->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    (page == kLastPage ? ui->cmdFinish : ui->cmdNext)->setFocus(Qt::OtherFocusReason);
}

void frmWizard::stayFor(const char* text, const char* title, int page, QWidget* box) {
    state_.dialogs().messageBox(this, QString::fromLatin1(text), MbOk, QString::fromLatin1(title));
    page_ = page;
    box->setFocus();
}

void frmWizard::showPage(int page) {
    switch (page) {
    case 2:
        if (ui->txtName->text().isEmpty())
            return stayFor("Please enter a name for this task.", "Specify a Name", 1, ui->txtName);
        showFrame(2);
        ui->txtCommand->setFocus();
        return;
    case 3:
        if (ui->txtCommand->text().isEmpty())
            return stayFor("Please enter a path and filename.", "Specify a Command Line", 2, ui->txtCommand);
        showFrame(3);
        focusPage(3);
        return;
    case kWhenPage:
        if (ui->txtDate->displayText() == kEmptyDate)
            ui->txtDate->setText(textforms::dateMmDdYy(state_.clock().today()));
        if (ui->txtTime->displayText() == kEmptyTime)
            ui->txtTime->setText(textforms::timeHhNnAmPm(state_.clock().time()));
        if (freq_->intervalDigits().isEmpty())
            return stayFor("Please enter an Interval.", "No Interval", 3, ui->txtInterval);
        showFrame(kWhenPage);
        focusPage(kWhenPage);
        return;
    case kLastPage:
        showFrame(kLastPage);
        ui->cmdFinish->show();
        ui->cmdFinish->setDefault(true);
        focusPage(kLastPage);
        UpdateSettings();
        return;
    default:
        showFrame(page);
        focusPage(page);
        return;
    }
}

void frmWizard::UpdateSettings() {
    ui->lblTaskName->setText(ui->txtName->text());
    ui->lblCmdLine->setText(ui->txtCommand->text());
    static const std::pair<FreqOption, const char*> captions[] = {
        {FreqOption::Minutes, "Minute(s)"}, {FreqOption::Once, "Once"},          {FreqOption::Hourly, "Hourly"},
        {FreqOption::Daily, "Daily"},       {FreqOption::Weekly, "Weekly"},      {FreqOption::Weekdays, "Weekdays"},
        {FreqOption::Weekends, "Weekends"}, {FreqOption::BiWeekly, "Bi-Weekly"}, {FreqOption::Monthly, "Monthly"},
        {FreqOption::Quarterly, "Quarterly"}, {FreqOption::Yearly, "Yearly"},
    };
    ui->lblFreq->clear();
    for (const auto& [option, caption] : captions) {
        if (freq_->isSelected(option)) {
            ui->lblFreq->setText(QString::fromLatin1(caption));
            break;
        }
    }
    ui->lblFirstTime->setText(ui->txtTime->displayText());
    ui->lblFirstDate->setText(ui->txtDate->displayText());
    ui->lblInterval->setText(freq_->intervalDigits());
    ui->lblMacro->setText(macroCreated_ ? QStringLiteral("Yes") : QStringLiteral("None"));
}

void frmWizard::on_cmdNext_clicked() {
    if (page_ < kLastPage)
        showPage(++page_);
}

void frmWizard::on_cmdBack_clicked() {
    if (page_ > kFirstPage)
        showPage(--page_);
}

namespace {
// addTask()'s answer for a first date or time that cannot be read.
const QString kInvalidMoment = QStringLiteral("invalid date");
} // namespace

QString frmWizard::addTask() {
    const QDate today = state_.clock().today();
    // The entries first: only they make the date message true.
    QTime time;
    QDate date;
    try {
        time = enteredTime(ui->txtTime->displayText());
        date = enteredDate(ui->txtDate->displayText(), today);
    } catch (const StoreError&) {
        return kInvalidMoment;
    }
    try {
        auto db = Database::open(state_.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        cursor->addNew();
        cursor->setValue(field::TASKNAME, ui->txtName->text());
        const QString detail = ui->txtDetail->toPlainText();
        cursor->setValue(field::DETAIL, detail.isEmpty() ? QVariant() : QVariant(detail));
        cursor->setValue(field::CMDLINE, ui->txtCommand->text());
        cursor->setValue(field::FREQ,
                         freq_->firstSelectedCode({FreqOption::Minutes, FreqOption::Once, FreqOption::Hourly,
                                                   FreqOption::Daily, FreqOption::Weekends, FreqOption::Weekdays,
                                                   FreqOption::Weekly, FreqOption::BiWeekly, FreqOption::Monthly,
                                                   FreqOption::Quarterly, FreqOption::Yearly}));
        const std::optional<int> interval = freq_->intervalValue();
        cursor->setValue(field::INTERVAL, interval ? QVariant(*interval) : QVariant());
        cursor->setValue(field::FIRSTTIME, time);
        cursor->setValue(field::FIRSTDATE, date);
        cursor->setValue(field::LASTTRY, today);
        cursor->setValue(field::LASTRESULT, kResultPending);
        cursor->setValue(field::CREATEDATE, today);
        builder().writeMacro(*cursor);
        cursor->setValue(field::NEXTDATE, date);
        cursor->setValue(field::NEXTTIME, time);
        cursor->update();
        cursor->close();
        db->close();
    } catch (const StoreError& e) {
        return storeFailureCause(e);
    }
    ui::yield();
    return QString();
}

void frmWizard::on_cmdFinish_clicked() {
    ui->cmdFinish->setEnabled(false);
    const QString failure = addTask();
    if (failure == kInvalidMoment) {
        state_.dialogs().messageBox(
            this, QStringLiteral("This task contains invalid date information.  Please enter a valid date and time."),
            MbOk, QStringLiteral("Invalid Date/Time"));
        ui->cmdFinish->setEnabled(true);
        page_ = kWhenPage;
        showPage(page_);
        return;
    }
    if (!failure.isEmpty()) {
        // Nothing was added and nothing typed is lost: Finish can be pressed again.
        state_.dialogs().messageBox(this, QString::fromLatin1(kTaskNotAddedMessage).arg(failure), MbIconExclamation,
                                    QLatin1String(kTaskNotAddedTitle));
        ui->cmdFinish->setEnabled(true);
        return;
    }
    emit taskAdded();
    unload();
}

void frmWizard::unload() {
    closing_ = true;
    hide();
    deleteLater();
}

void frmWizard::reject() {
    if (!closing_)
        on_cmdCancel_clicked();
}

void frmWizard::on_cmdCancel_clicked() {
    ui::setHourglass();
    unload();
    ui::yield();
    ui::restorePointer();
}

void frmWizard::on_cmdBrowse_clicked() {
    ui->txtCommand->setText(browseForCommand(state_.dialogs(), this, QStringLiteral("Please Select a Program to Launch"),
                                             ui->txtCommand->text()));
}

void frmWizard::on_cmdDate_clicked() {
    openPicker(Picker::frmCal, state_, this, [this](const QString& date) { ui->txtDate->setText(date); });
}

void frmWizard::on_cmdTime_clicked() {
    openPicker(Picker::frmCalWiz, state_, this, [this](const QString& time) { ui->txtTime->setText(time); });
}

frmMacro& frmWizard::builder() {
    if (!macro_) {
        macro_ = new frmMacro(state_, windows_, this);
        connect(macro_, &frmMacro::macroKept, this, &frmWizard::macroKept);
        connect(macro_, &frmMacro::macroDiscarded, this, &frmWizard::macroDiscarded);
    }
    return *macro_;
}

void frmWizard::on_cmdMacro_clicked() {
    frmMacro& macro = builder();
    macro.show();
    macro.raise();
    macro.activateWindow();
    ui->cmdMacro->setText(QStringLiteral("Edit &Macro"));
    macroCreated_ = true;
    ui->cmdNoMacro->show();
    ui->cmdHelp->show();
}

void frmWizard::macroKept() { ui->cmdMacro->setText(QStringLiteral("Edit Macro")); }

void frmWizard::macroDiscarded() {
    macroCreated_ = false;
    ui->cmdMacro->setText(QStringLiteral("Create &Macro"));
    ui->cmdNoMacro->hide();
}

void frmWizard::on_cmdNoMacro_clicked() {
    const int answer = state_.dialogs().messageBox(
        this, QStringLiteral("You will lose all saved Macro information, are you sure you want continue ?"),
        MbYesNo + MbIconStop + MbDefaultButton2, QStringLiteral("Disregard Macro ?"));
    if (answer != AnswerYes)
        return;
    macroCreated_ = false;
    ui->cmdMacro->setText(QStringLiteral("Create &Macro"));
    ui->cmdNoMacro->hide();
    ui->cmdHelp->hide();
    frmMacro& macro = builder();
    macro.hide();
    macro.clearMacro();
}

void frmWizard::on_cmdHelp_clicked() { frmMacroHelp::open(windows_); }

} // namespace tw
