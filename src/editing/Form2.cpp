#include "editing/Form2.h"

#include "ui_Form2.h"

#include "app/windowregistry.h"
#include "editing/frequencygroup.h"
#include "editing/frmMacroHelp.h"
#include "editing/macrostepeditor.h"
#include "editing/pickers.h"
#include "editing/programbrowse.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"
#include "views/frmMain.h"
#include "views/settings.h"

#include <cmath>
#include <exception>

namespace tw {

namespace {

constexpr const char* kCaptionPrefix = "Task Properties - ";
constexpr const char* kInvalidDate =
    "This task contains invalid date information.  Please make sure that the 'Next Date' and 'Next Time' "
    "information is valid.";
constexpr const char* kInvalidDateTitle = "Invalid Date/Time";
constexpr const char* kInvalidTask = "Please enter a name and command line for this task.";
constexpr const char* kInvalidTaskTitle = "Invalid Task Information";
constexpr const char* kNoInterval = "Please enter an interval for this task.";
constexpr const char* kNotSaved = "The task could not be saved.\n\n%1";
constexpr const char* kNotSavedTitle = "Task Not Saved";
constexpr const char* kWriteFailed = "Error Writing Zandrel.INI";
constexpr const char* kWriteFailedTitle = "Zandrel";
constexpr const char* kReminderText = "Reminder Message";
constexpr const char* kProcedureText = "Procedure";
constexpr const char* kBrowseProgram = "Choose the Program to Start";
constexpr const char* kBrowseSound = "Choose the Sound File";

enum Page { PageSettings = 0, PageMacro = 1, PageFrequency = 2, PageDetail = 3, PageAllTasks = 4 };

// True when `cursor` stands on a record named `name`.
bool standsOn(const TableCursor& cursor, const QString& name) {
    if (cursor.bof() || cursor.eof())
        return false;
    try {
        return textField(cursor, field::TASKNAME) == name;
    } catch (const StoreError&) {
        return false;  // its record was deleted through another cursor
    }
}

bool standsOnRecord(const TableCursor* cursor) {
    return cursor && cursor->isOpen() && !cursor->bof() && !cursor->eof();
}

// Runs one loading step; a step that fails is skipped and the next one runs.
template <class Step> void loadStep(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Selects `selected` among the run options, or none of them.
void selectRunOption(std::initializer_list<QRadioButton*> options, QRadioButton* selected) {
    for (QRadioButton* option : options) {
        option->setAutoExclusive(false);
        option->setChecked(option == selected);
        option->setAutoExclusive(true);
    }
}

} // namespace

Form2::Form2(ProgramState& state, WindowRegistry& windows)
    : state_(state), windows_(windows), ui(std::make_unique<Ui::Form2>()) {
    ui->setupUi(this);
    // A control array element in its name: C++ cannot spell it, the object name can.
    ui->Label1_1->setObjectName(QStringLiteral("Label1(1)"));
    freq_ = new FrequencyGroup(this, QStringLiteral("Frame6"));
    freq_->reset();
    macro_ = new MacroStepEditor(this);
    ui->lblDisable->setVisible(false);
    // The pages are laid out for this size.
    setFixedSize(size());
    ui::centre(this);
}

Form2::~Form2() { state_.PropertiesOpen = false; }

// ---- public operations --------------------------------------------------------------------

void Form2::Move_Props() {
    state_.waitForIdle();
    try {
        showOptions(OptionBoxes::Set, true);
        locateTask();
        LoadTaskFields();
        applyTypeRule();
        showTaskCaption();
    } catch (const std::exception&) {
        state_.waitForIdle();
    }
}

void Form2::Do_Resched() {
    try {
        // A reschedule leaves chkAdvance as the user left it in the open dialog.
        showOptions(OptionBoxes::CheckRetroOnly, false);
        locateTask();
        LoadTaskFields();
        applyTypeRule();
        ui->SSTab1->setCurrentIndex(PageFrequency);
        showTaskCaption();
    } catch (const std::exception&) {
        // Nothing more is loaded; the controls keep what they show.
    }
}

void Form2::InitDB() {
    state_.openCursor(state_.PropsCursor);
    if (!state_.TaskListEmpty)
        state_.PropsCursor->moveFirst();
}

void Form2::Hideme() {
    state_.PropertiesOpen = false;
    hide();
}

void Form2::LoadForm2() { reload(true); }

void Form2::Refresh_Form() { reload(false); }

void Form2::reload(bool firstLoad) {
    if (firstLoad)
        setCommandButtonsEnabled(false);
    ui::yield();
    try {
        InitDB();
        ui::yield();
        if (!firstLoad)
            state_.PropsCursor->moveFirst();
        locateTask();
        LoadTaskFields();
        if (isVisible())
            showTaskCaption();
        showOptions(OptionBoxes::CheckOnly, firstLoad);
        if (state_.PropertiesOpen)
            Do_Resched();
    } catch (const std::exception&) {
    }
    if (firstLoad)
        setCommandButtonsEnabled(true);
}

void Form2::showNextLaunch(const QString& taskName, const QDate& date, const QTime& time) {
    if (!state_.PropsCursor || !standsOn(*state_.PropsCursor, taskName))
        return;
    ui->txtNewDate->setText(textforms::dateMmDdYy(date));
    ui->txtNewTime->setText(textforms::timeHhNnAmPm(time));
}

// ---- loading ------------------------------------------------------------------------------

void Form2::locateTask() {
    state_.ensureOpen(state_.PropsCursor);
    TableCursor& cursor = *state_.PropsCursor;
    for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
        if (textField(cursor, field::TASKNAME) == state_.SelectedTaskName) {
            ui->LblTitle->setText(state_.SelectedTaskName);
            return;
        }
    }
}

void Form2::showOptions(OptionBoxes boxes, bool sound) {
    if (boxes == OptionBoxes::Set || state_.RetroScanEnabled)
        ui->chkRetro->setChecked(state_.RetroScanEnabled);
    if (boxes == OptionBoxes::Set || (boxes == OptionBoxes::CheckOnly && state_.AdvanceDateEnabled))
        ui->chkAdvance->setChecked(state_.AdvanceDateEnabled);
    if (boxes == OptionBoxes::Set || (boxes == OptionBoxes::CheckOnly && state_.StartUnderX11))
        ui->chkStartUnderX11->setChecked(state_.StartUnderX11);
    if (boxes == OptionBoxes::Set || (boxes == OptionBoxes::CheckOnly && state_.WaylandPortal))
        ui->chkWaylandPortal->setChecked(state_.WaylandPortal);
    showingOptions_ = true;
    ui->Slider1->setValue(static_cast<int>(std::lround(state_.ScanIntervalMs / 1000.0)));
    on_Slider1_valueChanged(ui->Slider1->value());
    showingOptions_ = false;
    ui->lblSeconds->setText(QString::number(state_.ScanIntervalMs / 1000));
    placeSecondsLabels();
    if (!sound)
        return;
    const bool none = state_.SoundFile.trimmed() == QLatin1String("None");
    ui->txtSound->setText(none ? QString() : state_.SoundFile);
    ui->chkSound->setChecked(!none);
    on_chkSound_toggled(!none);
}

void Form2::LoadTaskFields() {
    state_.RecordBusy = true;
    const TableCursor* cursor = state_.PropsCursor.get();
    if (standsOnRecord(cursor)) {
        const TableCursor& c = *cursor;
        loadStep([&] {
            const QString name = textField(c, field::TASKNAME);
            ui->LblTitle->setText(name);
            ui->txtName->setText(name);
            ui->lblType->setText(QLatin1String(isReminder(c) ? kReminderText : kProcedureText));
            ui->txtCmdLine->setText(textField(c, field::CMDLINE));
        });
        loadStep([&] { ui->ssDisable->setChecked(flagField(c, field::DISABLED)); });
        loadStep([&] {
            // A record without a valid window state selects no run option, so saving keeps it.
            bool ok = false;
            const int windowState = c.value(field::WINDOWSTATE).toInt(&ok);
            QRadioButton* selected = nullptr;
            if (ok && windowState == 1)
                selected = ui->optRunNorm;
            else if (ok && windowState == 2)
                selected = ui->optRunMin;
            else if (ok && windowState == 3)
                selected = ui->optRunMax;
            selectRunOption({ui->optRunNorm, ui->optRunMin, ui->optRunMax}, selected);
        });
        loadStep([&] {
            ui->txtNewDate->setText(textforms::dateMmDdYy(dateField(c, field::NEXTDATE)));
            ui->txtNewTime->setText(textforms::timeHhNnAmPm(timeField(c, field::NEXTTIME)));
        });
        loadStep([&] { macro_->load(c); });
        loadStep([&] { freq_->setInterval(c.value(field::INTERVAL).toString()); });
        loadStep([&] {
            const QString code = textField(c, field::FREQ);
            freq_->selectCode(code);
            if (code == QLatin1String(freq::Once))
                freq_->setInterval(QStringLiteral("1"));
        });
        loadStep([&] {
            ui->frmDetail->setTitle(textField(c, field::TASKNAME));
            ui->txtDetail->setPlainText(textField(c, field::DETAIL));
        });
        ui->lblSeconds->setText(QString::number(state_.ScanIntervalMs / 1000));
        placeSecondsLabels();
    }
    state_.RecordBusy = false;
}

void Form2::applyTypeRule() {
    const TableCursor* cursor = state_.PropsCursor.get();
    if (!standsOnRecord(cursor))
        return;
    bool procedure = true;
    try {
        procedure = !isReminder(*cursor);
    } catch (const StoreError&) {
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->frmTaskOptions), static_cast<QWidget*>(ui->txtCmdLine),
                       static_cast<QWidget*>(ui->txtMac1), static_cast<QWidget*>(ui->chkPause1),
                       static_cast<QWidget*>(ui->Command1)})
        w->setEnabled(procedure);
}

void Form2::showTaskCaption() {
    setWindowTitle(QLatin1String(kCaptionPrefix) + textField(*state_.PropsCursor, field::TASKNAME));
}

// ---- saving -------------------------------------------------------------------------------

void Form2::SaveTask() {
    SaveNameFailed = false;
    SaveDateFailed = false;
    saveOtherFailed_ = false;
    state_.RecordBusy = true;
    setCommandButtonsEnabled(false);
    TableCursor* cursor = state_.PropsCursor.get();
    enum class Failure { Date, Interval, TaskInformation, Other } failure = Failure::Other;
    QString reason;
    try {
        if (!cursor)
            throw StoreError("The task database is not open.");
        TableCursor& c = *cursor;
        c.edit();
        c.setValue(field::TASKNAME, ui->txtName->text());
        c.setValue(field::CMDLINE, ui->txtCmdLine->text());
        if (ui->optRunMin->isChecked())
            c.setValue(field::WINDOWSTATE, 2);
        else if (ui->optRunMax->isChecked())
            c.setValue(field::WINDOWSTATE, 3);
        else if (ui->optRunNorm->isChecked())
            c.setValue(field::WINDOWSTATE, 1);
        c.setValue(field::DISABLED, ui->ssDisable->isChecked() ? 1 : 0);
        ui::yield();
        macro_->save(c, MacroStepEditor::UnitsWithoutMacro::Keep);
        ui::yield();
        // The boxes' full text, blanks included: a box still holding '_' is no date or time.
        const std::optional<QTime> time = textforms::parseTime(ui->txtNewTime->displayText());
        const std::optional<QDate> date = textforms::parseDate(ui->txtNewDate->displayText(), state_.clock().today());
        if (!time || !date) {
            failure = Failure::Date;
            throw StoreError("invalid next date or time");
        }
        c.setValue(field::NEXTTIME, *time);
        c.setValue(field::NEXTDATE, *date);
        if (!freq_->isSelected(FreqOption::Once)) {
            // An empty interval would leave a repeating task that cannot be advanced.
            const QString digits = freq_->intervalDigits();
            if (digits.isEmpty()) {
                failure = Failure::Interval;
                throw StoreError("no interval");
            }
            c.setValue(field::INTERVAL, digits.toInt());
        }
        // The options tested in the order of this dialog.
        const QString code = freq_->firstSelectedCode(
            {FreqOption::Once, FreqOption::Minutes, FreqOption::Hourly, FreqOption::Daily, FreqOption::Weekends,
             FreqOption::Weekdays, FreqOption::Weekly, FreqOption::BiWeekly, FreqOption::Monthly,
             FreqOption::Quarterly, FreqOption::Yearly});
        if (!code.isEmpty()) {
            if (code == QLatin1String(freq::Once) && NextLaunchTouched)
                c.setValue(field::LASTRESULT, kResultPending);
            c.setValue(field::FREQ, code);
        }
        ui::yield();
        const QString detail = ui->txtDetail->toPlainText();
        c.setValue(field::DETAIL, detail.isEmpty() ? QVariant() : QVariant(detail));
        ui::yield();
        state_.RetroScanEnabled = ui->chkRetro->isChecked();
        ui::yield();
        // Names identify tasks and the command line is what runs: neither may be empty.
        if (ui->txtName->text().trimmed().isEmpty() || ui->txtCmdLine->text().trimmed().isEmpty()) {
            failure = Failure::TaskInformation;
            throw StoreError("no name or command line");
        }
        c.update();
        NextLaunchTouched = false;
        state_.RecordBusy = false;
        return;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }

    if (cursor && cursor->isEditing())
        cursor->cancelUpdate();
    state_.RecordBusy = false;
    ui::restorePointer();
    Dialogs& dialogs = state_.dialogs();
    QWidget* focus = ui->cmdNewDate;
    switch (failure) {
    case Failure::Date:
        SaveDateFailed = true;
        dialogs.messageBox(this, QLatin1String(kInvalidDate), MbOk, QLatin1String(kInvalidDateTitle));
        ui->SSTab1->setCurrentIndex(PageFrequency);
        break;
    case Failure::Interval:
        SaveDateFailed = true;
        dialogs.messageBox(this, QLatin1String(kNoInterval), MbOk, QLatin1String(kInvalidTaskTitle));
        ui->SSTab1->setCurrentIndex(PageFrequency);
        focus = freq_->intervalBox();
        break;
    case Failure::TaskInformation:
        SaveNameFailed = true;
        dialogs.messageBox(this, QLatin1String(kInvalidTask), MbOk, QLatin1String(kInvalidTaskTitle));
        ui->SSTab1->setCurrentIndex(PageSettings);
        focus = ui->txtName;
        break;
    case Failure::Other:
        // Reported, so that OK does not close the dialog as if the task had been saved.
        saveOtherFailed_ = true;
        dialogs.messageBox(this, QString::fromLatin1(kNotSaved).arg(reason), MbIconExclamation,
                           QLatin1String(kNotSavedTitle));
        break;
    }
    setCommandButtonsEnabled(true);
    focus->setFocus();
    ui::yield();
}

void Form2::writeOptions() {
    state_.AdvanceDateEnabled = ui->chkAdvance->isChecked();
    const QString sound = ui->txtSound->text().trimmed();
    state_.SoundFile = ui->chkSound->isChecked() && !sound.isEmpty() ? sound : QStringLiteral("None");
    state_.StartUnderX11 = ui->chkStartUnderX11->isChecked();
    state_.WaylandPortal = ui->chkWaylandPortal->isChecked();
    const settings::Options options{ui->chkRetro->isChecked(), state_.AdvanceDateEnabled,
                                    state_.ScanIntervalMs / 1000, state_.SoundFile,
                                    state_.StartUnderX11, state_.WaylandPortal};
    const QStringList failed = settings::writeOptions(state_.settingsPath(), options);
    for (qsizetype i = 0; i < failed.size(); ++i)
        state_.dialogs().messageBox(this, QLatin1String(kWriteFailed), MbIconStop, QLatin1String(kWriteFailedTitle));
}

// ---- moving between tasks -----------------------------------------------------------------

void Form2::MoveToNextTask() { moveOneRecord(Direction::Next); }

void Form2::MoveToPreviousTask() { moveOneRecord(Direction::Previous); }

// One record on in `direction`; at the end of the table (or its beginning) the cursor moves
// back onto the last (first) record and that direction's button is disabled. Errors are ignored.
void Form2::moveOneRecord(Direction direction) {
    const bool next = direction == Direction::Next;
    QPushButton* forward = next ? ui->cmdNext : ui->cmdPrev;
    QPushButton* backward = next ? ui->cmdPrev : ui->cmdNext;
    try {
        TableCursor& c = *state_.PropsCursor;
        const auto beyond = [&] { return next ? c.eof() : c.bof(); };
        if (beyond()) {
            forward->setEnabled(false);
        } else {
            next ? c.moveNext() : c.movePrevious();
            backward->setEnabled(true);
            if (beyond()) {
                forward->setEnabled(false);
                next ? c.movePrevious() : c.moveNext();
            }
        }
        showTaskCaption();
    } catch (const std::exception&) {
    }
}

void Form2::moveAndLoad(Direction direction) {
    state_.waitForIdle();
    SaveTask();
    if (saveFailed())
        return;
    ui::yield();
    macro_->clear();
    if (direction == Direction::Next)
        MoveToNextTask();
    else
        MoveToPreviousTask();
    ui::yield();
    LoadTaskFields();
    ui::yield();
    setCommandButtonsEnabled(true);
    applyTypeRule();
    (direction == Direction::Next ? ui->cmdNext : ui->cmdPrev)->setFocus();
}

// ---- user actions -------------------------------------------------------------------------

void Form2::on_cmdOK_clicked() {
    ui::setHourglass();
    state_.waitForIdle();
    SaveTask();
    if (!saveFailed()) {
        writeOptions();
        if (frmMain* main = windows_.find<frmMain>()) {
            main->refreshList();
            main->setSelectionCommandsEnabled(false);
        }
        setCommandButtonsEnabled(true);
        ui::yield();
        Hideme();
    }
    ui::restorePointer();
}

void Form2::on_cmdApply_clicked() {
    ui::setHourglass();
    state_.waitForIdle();
    SaveTask();
    ui::yield();
    setCommandButtonsEnabled(true);
    ui->cmdApply->setFocus();
    ui::restorePointer();
}

void Form2::on_cmdCancel_clicked() {
    ui::setHourglass();
    state_.waitForIdle();
    setCommandButtonsEnabled(true);
    Hideme();
    ui::restorePointer();
}

void Form2::reject() { on_cmdCancel_clicked(); }

void Form2::on_cmdNext_clicked() { moveAndLoad(Direction::Next); }

void Form2::on_cmdPrev_clicked() { moveAndLoad(Direction::Previous); }

void Form2::on_Command1_clicked() {
    ui->txtCmdLine->setText(browseForCommand(state_.dialogs(), this, QLatin1String(kBrowseProgram), ui->txtCmdLine->text()));
}

void Form2::on_cmdSound_clicked() {
    ui->txtSound->setText(browseForSound(state_.dialogs(), this, QLatin1String(kBrowseSound), ui->txtSound->text()));
}

void Form2::on_Command2_clicked() { ui->txtDetail->clear(); }

void Form2::on_cmdNewDate_clicked() { openNextLaunchPicker(Picker::frmCal4Prop, ui->txtNewDate); }

void Form2::on_cmdNewTime_clicked() { openNextLaunchPicker(Picker::Form3, ui->txtNewTime); }

// The picker writes its "mm/dd/yy" or "hh:nn AM/PM" text into `box`.
void Form2::openNextLaunchPicker(Picker picker, QLineEdit* box) {
    ui::setHourglass();
    NextLaunchTouched = true;
    openPicker(picker, state_, this, [box](const QString& text) { box->setText(text); });
    ui::restorePointer();
}

void Form2::on_cmdHelp_clicked() { frmMacroHelp::open(windows_); }

void Form2::on_txtNewDate_textEdited(const QString&) { NextLaunchTouched = true; }

void Form2::on_txtNewTime_textEdited(const QString&) { NextLaunchTouched = true; }

void Form2::on_chkEvery_clicked(bool checked) {
    if (checked && isVisible() && ui->SSTab1->currentIndex() == PageFrequency)
        freq_->intervalBox()->setFocus();
}

void Form2::on_Slider1_valueChanged(int value) {
    const bool scanning = value > 0;
    ui->Label1_1->setVisible(scanning);
    ui->lblSeconds->setVisible(scanning);
    ui->Label2->setVisible(scanning);
    ui->lblDisable->setVisible(!scanning);
    if (scanning)
        ui->lblSeconds->setText(QString::number(value));
    placeSecondsLabels();
    if (!showingOptions_)
        setScanInterval(value * 1000);
}

// "Scan For Tasks Every ", the number and "Seconds" read as one line whatever the font.
void Form2::placeSecondsLabels() {
    QLabel* prefix = ui->Label1_1;
    const int numberLeft = prefix->x() + prefix->fontMetrics().horizontalAdvance(prefix->text().remove(QLatin1Char('&')));
    const int numberWidth = ui->lblSeconds->fontMetrics().horizontalAdvance(ui->lblSeconds->text());
    ui->lblSeconds->setGeometry(numberLeft, ui->lblSeconds->y(), numberWidth, ui->lblSeconds->height());
    ui->Label2->move(numberLeft + numberWidth + ui->lblSeconds->fontMetrics().horizontalAdvance(QLatin1Char(' ')), ui->Label2->y());
}

void Form2::setScanInterval(qint32 ms) {
    if (frmMain* main = windows_.find<frmMain>())
        main->setScanInterval(ms);
    else
        state_.ScanIntervalMs = ms;
}

void Form2::on_chkSound_toggled(bool checked) {
    for (QWidget* w : {static_cast<QWidget*>(ui->frmSound), static_cast<QWidget*>(ui->lblSound),
                       static_cast<QWidget*>(ui->txtSound), static_cast<QWidget*>(ui->cmdSound)})
        w->setEnabled(checked);
}

void Form2::setCommandButtonsEnabled(bool enabled) {
    for (QPushButton* b : {ui->cmdNext, ui->cmdPrev, ui->cmdApply, ui->cmdOK, ui->cmdCancel})
        b->setEnabled(enabled);
}

} // namespace tw
