// The task properties dialog: loading and saving every field, the save failures with their
// pages and focus, the pending mark of a re-armed once-only task, moving between tasks, the
// type rule, the options page and what OK writes to Settings.ini.

#include "appfixture.h"
#include "editing/Form2.h"
#include "editing/frmMacroHelp.h"
#include "editing/pickers.h"
#include "filecontents.h"
#include "platform/database.h"
#include "store/taskrecord.h"
#include "ui_Form2.h"
#include "ui_frmMain.h"
#include "views/frmMain.h"
#include "views/settings.h"

#include <QDir>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;
using tw::test::procedure;

namespace {

TaskRecord reminder(const QString& name) {
    TaskRecord r = procedure(name, QStringLiteral("ON"));
    r.TYPE = kReminderType;
    r.CMDLINE = QStringLiteral("N/A");
    return r;
}

// The program started on `records`, with the properties dialog at hand.
struct Dialog {
    explicit Dialog(const QList<TaskRecord>& records, const QStringList& settings = {}) {
        for (const TaskRecord& r : records)
            app.folder.add(r);
        if (!settings.isEmpty())
            app.folder.writeSettings(settings);
        if (!app.start())
            qFatal("start-up failed");
    }

    Form2& form() { return app.windows->get<Form2>(); }
    Ui::Form2& c() { return form().controls(); }

    // Opens the dialog on `name` as the main window's Properties does.
    void open(const QString& name) {
        app.state->SelectedTaskName = name;
        form().Move_Props();
        form().show();
    }
    void reschedule(const QString& name) {
        app.state->SelectedTaskName = name;
        form().Do_Resched();
        form().show();
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The stored record named `name`, read through a connection of its own.
    TaskRecord stored(const QString& name) {
        auto db = Database::open(app.folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        for (; !cursor->eof(); cursor->moveNext())
            if (textField(*cursor, field::TASKNAME) == name)
                return readTaskRecord(*cursor);
        qFatal("no stored task %s", qPrintable(name));
    }
    // Changes one field of the stored record `name` behind the dialog's back.
    void store(const QString& name, const char* fieldName, const QVariant& value) {
        auto db = Database::open(app.folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        while (textField(*cursor, field::TASKNAME) != name)
            cursor->moveNext();
        cursor->edit();
        cursor->setValue(QString::fromLatin1(fieldName), value);
        cursor->update();
    }

    QList<bool> fiveButtons() {
        return {c().cmdOK->isEnabled(), c().cmdCancel->isEnabled(), c().cmdApply->isEnabled(),
                c().cmdPrev->isEnabled(), c().cmdNext->isEnabled()};
    }
    QStringList messages() {
        QStringList texts;
        for (const auto& m : app.dialogs.messages)
            texts << m.title + QStringLiteral(": ") + m.text;
        return texts;
    }

    AppFixture app;
};

const QList<bool> kFiveOn{true, true, true, true, true};

const QStringList kPeriodOptions{"optMinutes", "optHourly",   "optDaily",  "optWeekdays",  "optWeekends",
                                 "optWeekly",  "optBiWeekly", "optMonthly", "optQuarterly", "optYearly"};

const char* kInvalidDate = "Invalid Date/Time: This task contains invalid date information.  Please make sure "
                           "that the 'Next Date' and 'Next Time' information is valid.";
const char* kInvalidTask = "Invalid Task Information: Please enter a name and command line for this task.";

} // namespace

class TstForm2 : public QObject {
    Q_OBJECT
private slots:
    void captionsAndMasks_data();
    void captionsAndMasks();
    void labelsWithAccessKeysFocusTheirBox();
    void loadsAndSavesEveryFrequency_data();
    void loadsAndSavesEveryFrequency();
    void loadsAndSavesTheOtherFields();
    void aFailingLoadStepIsSkipped();
    void saveFailures_data();
    void saveFailures();
    void saveOfADeletedTaskIsReported();
    void pendingOnlyAfterTouchingDateOrTime_data();
    void pendingOnlyAfterTouchingDateOrTime();
    void windowState_data();
    void windowState();
    void nextAndPrevious();
    void typeRule();
    void rescheduleKeepsTheAdvanceBox_data();
    void rescheduleKeepsTheAdvanceBox();
    void cancelWritesNothing();
    void sliderChangesTheScanAtOnce();
    void openingKeepsAnIntervalBeyondTheSlider();
    void okWritesTheOptions_data();
    void okWritesTheOptions();
    void failedSettingsWriteStillCloses();
    void browseButtons();
    void savingWaitsAndMarksTheRecordBusy();
    void reloadOperations();
    void pickersWriteTheNextLaunch_data();
    void pickersWriteTheNextLaunch();
    void helpOpensTheKeySyntax();
    void mainWindowOpensTheDialog_data();
    void mainWindowOpensTheDialog();
};

void TstForm2::captionsAndMasks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");  // caption, or the mask's blank display

    const QList<std::pair<const char*, const char*>> rows{
        {"cmdOK", "&OK"}, {"cmdCancel", "&Cancel"}, {"cmdApply", "Appl&y"}, {"cmdPrev", "<-- &Previous"},
        {"cmdNext", "&Next -->"},
        {"Label14", "These options will adjust when and how the task is executed."}, {"Frame3", "Task"},
        {"Label15", "&Task Name"}, {"Label19", "Type:"}, {"ssDisable", "&Disable Task"}, {"Frame5", "Command Line"},
        {"Command1", "&Browse"}, {"frmTaskOptions", "Task Options"}, {"optRunNorm", "Run Task in No&rmal State"},
        {"optRunMax", "Run Task Ma&ximized"}, {"optRunMin", "Run Task &Minimized"},
        {"Label18", "(Will not accept macros)"},
        {"Label11", "Build the Macro that you would like to be executed as this Task is performed."},
        {"chkPause1", "&Then Wait"}, {"chkPause2", "T&hen Wait"}, {"chkPause3", "Th&en Wait"},
        {"chkPause4", "Then &Wait"}, {"cmdHelp", "Help"}, {"txtWait1", "___"},
        {"Label10", "How Often"}, {"Label9", "Please specify how often you want the task to be launched."},
        {"optOnce", "&Once"}, {"chkEvery", "Every"}, {"txtInterval", "1__"}, {"optMinutes", "Mi&nutes"},
        {"optHourly", "&Hours"}, {"optDaily", "&Days"}, {"optWeekdays", "W&eekdays"}, {"optWeekends", "Wee&kends"},
        {"optWeekly", "&Weeks"}, {"optBiWeekly", "&Bi-Weeks"}, {"optMonthly", "&Months"},
        {"optQuarterly", "&Quarters"}, {"optYearly", "&Years"}, {"Label5", "Next Launch Date"},
        {"txtNewDate", "__/__/__"}, {"cmdNewDate", "C&hange"}, {"Label4", "Next Launch Time"},
        {"txtNewTime", "__:__ __"}, {"cmdNewTime", "Ch&ange"},
        {"Label16", "Detailed Information"}, {"Label17", "Enter any detailed information that pertains to this task"},
        {"Command2", "Clear All"},
        {"Label12", "General Preferences"}, {"Label13", "These settings will apply to all of your tasks."},
        {"Label1(1)", "&Scan For Tasks Every "}, {"lblSeconds", "30"}, {"Label2", "Seconds"},
        {"lblDisable", "Disable All Tasks"},
        {"chkRetro", "&Notify me if any tasks are not completed by their scheduled date."},
        {"chkAdvance", "A&dvance next launch date if tasks are launched manually."},
        {"chkSound", "Play a sound when a reminder is launched"}, {"lblSound", "Sound file:"},
        {"cmdSound", "&Browse"}};
    for (const auto& [name, text] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
}

void TstForm2::captionsAndMasks() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    AppFixture app;
    Form2& form = app.windows->get<Form2>();
    QCOMPARE(form.windowTitle(), QStringLiteral("Task Properties"));
    QWidget* w = form.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    if (auto* label = qobject_cast<QLabel*>(w))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        QCOMPARE(button->text(), text);
    else if (auto* frame = qobject_cast<QGroupBox*>(w))
        QCOMPARE(frame->title(), text);
    else if (auto* box = qobject_cast<QLineEdit*>(w))
        QCOMPARE(box->displayText(), text);
    else
        QFAIL("unexpected kind of control");
}

void TstForm2::labelsWithAccessKeysFocusTheirBox() {
    AppFixture app;
    Form2& form = app.windows->get<Form2>();
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    int withKey = 0;
    for (QLabel* label : labels) {
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        ++withKey;
        QVERIFY2(label->buddy(), qPrintable(label->objectName()));
    }
    QCOMPARE(withKey, 2);
    QCOMPARE(form.controls().Label15->buddy(), form.controls().txtName);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1(1)"))->buddy(), form.controls().Slider1);
    QCOMPARE(form.controls().lblSound->buddy(), form.controls().txtSound);
    QCOMPARE(form.controls().Label5->buddy(), form.controls().txtNewDate);
}

void TstForm2::loadsAndSavesEveryFrequency_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("option");
    QTest::newRow("ON") << "ON" << "optOnce";
    QTest::newRow("MN") << "MN" << "optMinutes";
    QTest::newRow("HO") << "HO" << "optHourly";
    QTest::newRow("DA") << "DA" << "optDaily";
    QTest::newRow("WE weekly") << "WE" << "optWeekly";
    QTest::newRow("WD") << "WD" << "optWeekdays";
    QTest::newRow("WK weekends") << "WK" << "optWeekends";
    QTest::newRow("BI") << "BI" << "optBiWeekly";
    QTest::newRow("MO") << "MO" << "optMonthly";
    QTest::newRow("QU") << "QU" << "optQuarterly";
    QTest::newRow("YE") << "YE" << "optYearly";
}

void TstForm2::loadsAndSavesEveryFrequency() {
    QFETCH(QString, code);
    QFETCH(QString, option);
    // Another task shown first, so that nothing passes for loaded that was merely left over.
    Dialog d({procedure(QStringLiteral("Other"), QStringLiteral("QU"), 3), procedure(QStringLiteral("Task"), code, 7)});
    d.open(QStringLiteral("Other"));
    d.open(QStringLiteral("Task"));
    Ui::Form2& c = d.c();
    const bool once = code == QLatin1String("ON");

    QVERIFY(d.form().findChild<QRadioButton*>(option)->isChecked());
    QCOMPARE(c.chkEvery->isChecked(), !once);
    QCOMPARE(c.optOnce->isEnabled(), once);
    QCOMPARE(c.Frame6->isEnabled(), !once);
    for (const QString& period : kPeriodOptions)
        QCOMPARE(d.form().findChild<QRadioButton*>(period)->isEnabled(), !once);
    QCOMPARE(c.txtInterval->displayText(), once ? QStringLiteral("1__") : QStringLiteral("7__"));

    d.click(c.cmdApply);
    QVERIFY(d.messages().isEmpty());
    const TaskRecord saved = d.stored(QStringLiteral("Task"));
    QCOMPARE(saved.FREQ, code);
    QCOMPARE(saved.INTERVAL.toInt(), 7);  // a once-only task keeps its stored interval
    QCOMPARE(d.fiveButtons(), kFiveOn);
    QCOMPARE(d.form().focusWidget(), c.cmdApply);
}

void TstForm2::loadsAndSavesTheOtherFields() {
    TaskRecord r = procedure(QStringLiteral("Backup"), QStringLiteral("DA"), 2);
    r.CMDLINE = QStringLiteral("/usr/bin/rsync -a /home /mnt");
    r.DETAIL = QStringLiteral("Nightly\ncopy");
    r.DISABLED = true;
    r.NEXTDATE = QDate(2027, 1, 5);
    r.NEXTTIME = QTime(21, 5);
    r.ISMACRO = true;
    r.MACRO[0] = QStringLiteral("abc~");
    r.MACRO[1] = QStringLiteral("%{F4}");
    r.PAUSE[0] = QStringLiteral("5");
    r.MINSEC[0] = 1;
    Dialog d({r});
    d.open(QStringLiteral("Backup"));
    Ui::Form2& c = d.c();
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - Backup"));
    QCOMPARE(c.LblTitle->text(), QStringLiteral("Backup"));
    QCOMPARE(c.txtName->text(), QStringLiteral("Backup"));
    QCOMPARE(c.frmDetail->title(), QStringLiteral("Backup"));
    QCOMPARE(c.lblType->text(), QStringLiteral("Procedure"));
    QCOMPARE(c.txtCmdLine->text(), r.CMDLINE);
    QVERIFY(c.ssDisable->isChecked());
    QCOMPARE(c.txtNewDate->displayText(), QStringLiteral("01/05/27"));
    QCOMPARE(c.txtNewTime->displayText(), QStringLiteral("09:05 PM"));
    QCOMPARE(c.txtMac1->text(), QStringLiteral("abc~"));
    QVERIFY(c.chkPause1->isChecked());
    QCOMPARE(c.txtMac2->text(), QStringLiteral("%{F4}"));
    QCOMPARE(c.cmbType1->currentText(), QStringLiteral("Minutes"));
    QCOMPARE(c.txtDetail->toPlainText(), QStringLiteral("Nightly\ncopy"));

    c.txtName->setText(QStringLiteral("Backup home"));
    c.txtCmdLine->setText(QStringLiteral("/usr/bin/true"));
    c.ssDisable->setChecked(false);
    c.txtNewDate->setText(QStringLiteral("02/28/27"));
    c.txtNewTime->setText(QStringLiteral("07:45 AM"));
    c.optRunMin->setChecked(true);
    c.optMonthly->setChecked(true);
    c.txtInterval->setText(QStringLiteral("12"));
    c.txtMac2->clear();
    d.click(c.Command2);  // "Clear All"
    d.click(c.cmdOK);

    QVERIFY(d.messages().isEmpty());
    QVERIFY(!d.form().isVisible());
    const TaskRecord saved = d.stored(QStringLiteral("Backup home"));
    QCOMPARE(saved.CMDLINE, QStringLiteral("/usr/bin/true"));
    QCOMPARE(saved.DISABLED, false);
    QCOMPARE(saved.NEXTDATE, QDate(2027, 2, 28));
    QCOMPARE(saved.NEXTTIME, QTime(7, 45));
    QCOMPARE(saved.WINDOWSTATE.toInt(), 2);
    QCOMPARE(saved.FREQ, QStringLiteral("MO"));
    QCOMPARE(saved.INTERVAL.toInt(), 12);
    QVERIFY(saved.DETAIL.isNull());
    QCOMPARE(saved.ISMACRO, true);
    QCOMPARE(saved.MACRO[0].toString(), QStringLiteral("abc~"));
    QCOMPARE(saved.PAUSE[0], QStringLiteral("0"));  // the step lost its second line
    QCOMPARE(saved.LASTRESULT, -1);                 // a repeating task keeps its mark
    QCOMPARE(saved.FIRSTDATE, r.FIRSTDATE);
    QCOMPARE(saved.CREATEDATE, r.CREATEDATE);
    QCOMPARE(d.app.folder.names(), QStringList{"Backup home"});
    QCOMPARE(d.app.main().controls().dblName->model()->index(0, 0).data().toString(), QStringLiteral("Backup home"));
}

void TstForm2::aFailingLoadStepIsSkipped() {
    TaskRecord r = procedure(QStringLiteral("Broken"));
    r.DETAIL = QStringLiteral("still shown");
    Dialog d({procedure(QStringLiteral("Good")), r});
    d.store("Broken", field::NEXTDATE, QStringLiteral("not a date"));
    d.open(QStringLiteral("Good"));
    d.open(QStringLiteral("Broken"));
    // The date step fails and keeps the previous task's boxes; the steps after it still run.
    QCOMPARE(d.c().txtNewDate->displayText(), QStringLiteral("12/21/26"));
    QCOMPARE(d.c().txtName->text(), QStringLiteral("Broken"));
    QCOMPARE(d.c().txtDetail->toPlainText(), QStringLiteral("still shown"));
    QVERIFY(!d.app.state->RecordBusy);
}

void TstForm2::saveFailures_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");    // the box to change
    QTest::addColumn<QString>("text");   // its new text
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");

    const QString date = QString::fromLatin1(kInvalidDate);
    const QString task = QString::fromLatin1(kInvalidTask);
    QTest::newRow("OK, month 13") << "cmdOK" << "txtNewDate" << "13/01/26" << date << 2 << "cmdNewDate";
    QTest::newRow("Next, month 13") << "cmdNext" << "txtNewDate" << "13/01/26" << date << 2 << "cmdNewDate";
    // Apply always ends with the focus on itself.
    QTest::newRow("Apply, February 30") << "cmdApply" << "txtNewDate" << "02/30/27" << date << 2 << "cmdApply";
    QTest::newRow("OK, date not filled in") << "cmdOK" << "txtNewDate" << "12/2" << date << 2 << "cmdNewDate";
    QTest::newRow("OK, minute 61") << "cmdOK" << "txtNewTime" << "10:61 AM" << date << 2 << "cmdNewDate";
    QTest::newRow("Previous, no AM or PM") << "cmdPrev" << "txtNewTime" << "10:30" << date << 2 << "cmdNewDate";
    QTest::newRow("OK, empty name") << "cmdOK" << "txtName" << "" << task << 0 << "txtName";
    QTest::newRow("Next, blank name") << "cmdNext" << "txtName" << "   " << task << 0 << "txtName";
    QTest::newRow("OK, empty command line") << "cmdOK" << "txtCmdLine" << "" << task << 0 << "txtName";
    QTest::newRow("OK, empty interval") << "cmdOK" << "txtInterval" << ""
                                        << "Invalid Task Information: Please enter an interval for this task." << 2
                                        << "txtInterval";
}

void TstForm2::saveFailures() {
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, page);
    QFETCH(QString, focus);
    Dialog d({procedure(QStringLiteral("First")), procedure(QStringLiteral("Middle")), procedure(QStringLiteral("Last"))});
    d.open(QStringLiteral("Middle"));
    d.c().SSTab1->setCurrentIndex(3);
    d.form().findChild<QLineEdit*>(box)->setText(text);
    if (box != QLatin1String("txtName"))
        d.c().txtName->setText(QStringLiteral("Renamed"));  // must not be written either
    d.click(d.form().findChild<QPushButton*>(button));

    QCOMPARE(d.messages(), QStringList{message});
    QCOMPARE(d.app.dialogs.messages[0].flags, 0);
    QVERIFY(d.form().isVisible());
    QCOMPARE(d.c().SSTab1->currentIndex(), page);
    QCOMPARE(d.form().focusWidget(), d.form().findChild<QWidget*>(focus));
    QCOMPARE(d.fiveButtons(), kFiveOn);
    QVERIFY(!d.app.state->RecordBusy);
    // Nothing was written, and the dialog stays on the same task with the user's entries.
    QCOMPARE(d.app.folder.names(), (QStringList{"First", "Middle", "Last"}));
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - Middle"));
    QCOMPARE(d.c().txtName->text(), box == QLatin1String("txtName") ? text : QStringLiteral("Renamed"));
    QCOMPARE(textField(*d.app.state->PropsCursor, field::TASKNAME), QStringLiteral("Middle"));
}

void TstForm2::saveOfADeletedTaskIsReported() {
    Dialog d({procedure(QStringLiteral("Gone")), procedure(QStringLiteral("Stays"))});
    d.open(QStringLiteral("Gone"));
    {
        auto db = Database::open(d.app.folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        cursor->deleteRecord();
    }
    d.c().txtDetail->setPlainText(QStringLiteral("typed"));
    d.click(d.c().cmdOK);
    QCOMPARE(d.app.dialogs.messages.size(), 1);
    QCOMPARE(d.app.dialogs.messages[0].title, QStringLiteral("Task Not Saved"));
    // The dialog stays with the user's entries instead of closing as if all was saved.
    QVERIFY(d.form().isVisible());
    QCOMPARE(d.c().txtDetail->toPlainText(), QStringLiteral("typed"));
    QCOMPARE(d.fiveButtons(), kFiveOn);
    QCOMPARE(d.app.folder.names(), QStringList{"Stays"});
}

void TstForm2::pendingOnlyAfterTouchingDateOrTime_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("touch");  // a box typed into, a Change button, or nothing
    QTest::addColumn<int>("lastResult");
    QTest::newRow("once, untouched") << "ON" << "" << 0;
    QTest::newRow("once, time typed") << "ON" << "txtNewTime" << -1;
    QTest::newRow("once, date typed") << "ON" << "txtNewDate" << -1;
    QTest::newRow("once, clock button") << "ON" << "cmdNewTime" << -1;
    QTest::newRow("once, calendar button") << "ON" << "cmdNewDate" << -1;
    QTest::newRow("once, other box typed") << "ON" << "txtCmdLine" << 0;
    QTest::newRow("daily, time typed") << "DA" << "txtNewTime" << 0;
}

void TstForm2::pendingOnlyAfterTouchingDateOrTime() {
    QFETCH(QString, code);
    QFETCH(QString, touch);
    QFETCH(int, lastResult);
    TaskRecord r = procedure(QStringLiteral("Once"), code);
    r.LASTRESULT = 0;
    Dialog d({r});
    d.open(QStringLiteral("Once"));
    d.c().SSTab1->setCurrentIndex(touch == QLatin1String("txtCmdLine") ? 0 : 2);
    QWidget* touched = touch.isEmpty() ? nullptr : d.form().findChild<QWidget*>(touch);
    if (auto* box = qobject_cast<QLineEdit*>(touched)) {
        box->setFocus();
        box->setCursorPosition(0);
        QTest::keyClicks(box, QStringLiteral("0"));
    } else if (auto* button = qobject_cast<QPushButton*>(touched)) {
        d.click(button);
    }
    d.click(d.c().cmdApply);
    QVERIFY(d.messages().isEmpty());
    QCOMPARE(d.stored(QStringLiteral("Once")).LASTRESULT, lastResult);

    // A successful save clears the touch: the next save leaves LASTRESULT alone.
    d.store("Once", field::LASTRESULT, 0);
    d.click(d.c().cmdApply);
    QCOMPARE(d.stored(QStringLiteral("Once")).LASTRESULT, 0);
}

void TstForm2::windowState_data() {
    QTest::addColumn<QVariant>("stored");       // WINDOWSTATE of the task; invalid: NULL
    QTest::addColumn<QString>("option");        // selected after loading; empty: none
    QTest::addColumn<QVariant>("saved");
    QTest::newRow("normal") << QVariant(1) << "optRunNorm" << QVariant(1);
    QTest::newRow("minimised") << QVariant(2) << "optRunMin" << QVariant(2);
    QTest::newRow("maximised") << QVariant(3) << "optRunMax" << QVariant(3);
    QTest::newRow("none (NULL)") << QVariant() << "" << QVariant();
    QTest::newRow("out of range") << QVariant(7) << "" << QVariant(7);
}

void TstForm2::windowState() {
    QFETCH(QVariant, stored);
    QFETCH(QString, option);
    QFETCH(QVariant, saved);
    TaskRecord shownFirst = procedure(QStringLiteral("Maximised"));
    shownFirst.WINDOWSTATE = 3;
    Dialog d({shownFirst, procedure(QStringLiteral("Task"))});
    d.store("Task", field::WINDOWSTATE, stored);
    d.open(QStringLiteral("Maximised"));
    d.open(QStringLiteral("Task"));
    for (const char* name : {"optRunNorm", "optRunMin", "optRunMax"})
        QCOMPARE(d.form().findChild<QRadioButton*>(QLatin1String(name))->isChecked(), option == QLatin1String(name));
    d.click(d.c().cmdApply);
    QCOMPARE(d.stored(QStringLiteral("Task")).WINDOWSTATE, saved);
}

void TstForm2::nextAndPrevious() {
    Dialog d({procedure(QStringLiteral("A")), procedure(QStringLiteral("B")), procedure(QStringLiteral("C"))});
    Ui::Form2& c = d.c();
    d.open(QStringLiteral("B"));
    c.txtName->setText(QStringLiteral("B2"));
    c.txtMac1->setText(QStringLiteral("keys"));
    d.click(c.cmdNext);
    // B was saved, C is shown with its own (empty) macro.
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - C"));
    QCOMPARE(c.txtName->text(), QStringLiteral("C"));
    QVERIFY(c.txtMac1->text().isEmpty());
    QCOMPARE(d.stored(QStringLiteral("B2")).MACRO[0].toString(), QStringLiteral("keys"));
    QCOMPARE(d.form().focusWidget(), c.cmdNext);

    // Next on the last task saves it and stays on it.
    c.txtName->setText(QStringLiteral("C2"));
    d.click(c.cmdNext);
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - C2"));
    QCOMPARE(c.txtName->text(), QStringLiteral("C2"));
    QCOMPARE(d.app.folder.names(), (QStringList{"A", "B2", "C2"}));

    d.click(c.cmdPrev);
    d.click(c.cmdPrev);
    QCOMPARE(c.txtName->text(), QStringLiteral("A"));
    // Previous on the first task stays on it too.
    d.click(c.cmdPrev);
    QCOMPARE(c.txtName->text(), QStringLiteral("A"));
    QCOMPARE(d.form().focusWidget(), c.cmdPrev);
    QVERIFY(d.messages().isEmpty());
}

void TstForm2::typeRule() {
    TaskRecord withMacro = procedure(QStringLiteral("Procedure"));
    withMacro.ISMACRO = true;
    withMacro.MACRO[0] = QStringLiteral("x");
    Dialog d({withMacro, reminder(QStringLiteral("Reminder")), procedure(QStringLiteral("Plain"))});
    Ui::Form2& c = d.c();
    const auto ruled = [&] {
        return QList<bool>{c.frmTaskOptions->isEnabled(), c.txtCmdLine->isEnabled(), c.txtMac1->isEnabled(),
                           c.chkPause1->isEnabled(), c.Command1->isEnabled()};
    };
    const QList<bool> allOff{false, false, false, false, false};
    const QList<bool> allOn{true, true, true, true, true};

    d.reschedule(QStringLiteral("Reminder"));
    QCOMPARE(c.SSTab1->currentIndex(), 2);
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - Reminder"));
    QCOMPARE(c.lblType->text(), QStringLiteral("Reminder Message"));
    QCOMPARE(ruled(), allOff);

    // Next from the reminder to a procedure without a macro: all usable again.
    d.click(c.cmdNext);
    QCOMPARE(c.txtName->text(), QStringLiteral("Plain"));
    QCOMPARE(ruled(), allOn);
    d.click(c.cmdPrev);
    QCOMPARE(ruled(), allOff);
    QCOMPARE(d.stored(QStringLiteral("Reminder")).CMDLINE, QStringLiteral("N/A"));

    // Properties opened on a procedure after a reminder: its command line can be edited.
    d.open(QStringLiteral("Procedure"));
    QCOMPARE(ruled(), allOn);
    d.open(QStringLiteral("Reminder"));
    QCOMPARE(ruled(), allOff);
}

void TstForm2::rescheduleKeepsTheAdvanceBox_data() {
    QTest::addColumn<bool>("retro");    // RetroScanEnabled
    QTest::addColumn<bool>("advance");  // AdvanceDateEnabled
    QTest::addColumn<bool>("before");   // chkRetro and chkAdvance as the user left them
    for (const bool retro : {false, true})
        for (const bool advance : {false, true})
            for (const bool before : {false, true})
                QTest::addRow("retro %d, advance %d, boxes %s", retro, advance, before ? "checked" : "unchecked")
                    << retro << advance << before;
}

void TstForm2::rescheduleKeepsTheAdvanceBox() {
    QFETCH(bool, retro);
    QFETCH(bool, advance);
    QFETCH(bool, before);
    Dialog d({procedure(QStringLiteral("First"), QStringLiteral("WE")), procedure(QStringLiteral("Missed"))},
             {QStringLiteral("RetroScan=%1").arg(int(retro)), QStringLiteral("AdvanceDate=%1").arg(int(advance))});
    Ui::Form2& c = d.c();
    d.open(QStringLiteral("First"));
    c.chkRetro->setChecked(before);
    c.chkAdvance->setChecked(before);
    d.app.state->ScanIntervalMs = 40000;

    d.reschedule(QStringLiteral("Missed"));
    QCOMPARE(c.chkAdvance->isChecked(), before);
    QCOMPARE(c.chkRetro->isChecked(), retro || before);  // only ever checked
    QCOMPARE(c.Slider1->value(), 40);
    QCOMPARE(c.txtName->text(), QStringLiteral("Missed"));
    QVERIFY(c.optDaily->isChecked());
    QCOMPARE(c.SSTab1->currentIndex(), 2);
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - Missed"));

    // OK stores the box as it stands.
    d.click(c.cmdOK);
    QVERIFY(d.messages().isEmpty());
    QCOMPARE(settings::readStartupSettings(d.app.folder.settingsPath()).advanceDate, before);
    QCOMPARE(d.app.state->AdvanceDateEnabled, before);
}

void TstForm2::cancelWritesNothing() {
    Dialog d({procedure(QStringLiteral("Keep"))});
    d.open(QStringLiteral("Keep"));
    d.app.state->PropertiesOpen = true;
    d.c().txtName->setText(QStringLiteral("Changed"));
    d.c().chkRetro->setChecked(true);
    d.click(d.c().cmdCancel);
    QVERIFY(!d.form().isVisible());
    QVERIFY(!d.app.state->PropertiesOpen);
    QCOMPARE(d.app.folder.names(), QStringList{"Keep"});
    QVERIFY(!QFile::exists(d.app.folder.settingsPath()));

    // Esc cancels as well; the dialog is only hidden and keeps its contents.
    d.open(QStringLiteral("Keep"));
    d.c().txtName->setText(QStringLiteral("Changed again"));
    QTest::keyClick(&d.form(), Qt::Key_Escape);
    QVERIFY(!d.form().isVisible());
    QCOMPARE(d.c().txtName->text(), QStringLiteral("Changed again"));
    QCOMPARE(d.app.folder.names(), QStringList{"Keep"});
}

void TstForm2::sliderChangesTheScanAtOnce() {
    Dialog d({procedure(QStringLiteral("Task"))}, {QStringLiteral("Interval=30")});
    Timer& timer = d.app.main().Timer1();
    QCOMPARE(timer.interval(), 30000);
    d.open(QStringLiteral("Task"));
    Ui::Form2& c = d.c();
    c.SSTab1->setCurrentIndex(4);
    QWidget* scanLabel = d.form().findChild<QWidget*>(QStringLiteral("Label1(1)"));
    QVERIFY(scanLabel->isVisible());
    QVERIFY(!c.lblDisable->isVisible());

    c.Slider1->setFocus();
    QTest::keyClick(c.Slider1, Qt::Key_PageDown);  // one large step: 5 seconds
    QCOMPARE(c.Slider1->value(), 25);
    QCOMPARE(c.lblSeconds->text(), QStringLiteral("25"));
    QCOMPARE(d.app.state->ScanIntervalMs, 25000);
    QCOMPARE(timer.interval(), 25000);

    QTest::keyClick(c.Slider1, Qt::Key_Home);
    // At 0 the scan stops at once, before OK.
    QCOMPARE(d.app.state->ScanIntervalMs, 0);
    QCOMPARE(timer.interval(), 0);
    QVERIFY(!timer.isRunning());
    QVERIFY(c.lblDisable->isVisible());
    QVERIFY(!scanLabel->isVisible());
    QVERIFY(!c.lblSeconds->isVisible());
    QVERIFY(!c.Label2->isVisible());
    QCOMPARE(test::fileContents(d.app.folder.settingsPath()), QByteArray("[All Tasks]\r\nInterval=30\r\n"));

    d.click(c.cmdOK);
    QCOMPARE(settings::readStartupSettings(d.app.folder.settingsPath()).intervalSeconds, 0);
}

void TstForm2::openingKeepsAnIntervalBeyondTheSlider() {
    Dialog d({procedure(QStringLiteral("Task"))}, {QStringLiteral("Interval=120")});
    d.open(QStringLiteral("Task"));
    QCOMPARE(d.c().Slider1->value(), 60);
    QCOMPARE(d.c().lblSeconds->text(), QStringLiteral("120"));
    QCOMPARE(d.app.state->ScanIntervalMs, 120000);
    QCOMPARE(d.app.main().Timer1().interval(), 120000);
    d.click(d.c().cmdOK);
    QCOMPARE(settings::readStartupSettings(d.app.folder.settingsPath()).intervalSeconds, 120);
}

void TstForm2::okWritesTheOptions_data() {
    QTest::addColumn<bool>("retro");
    QTest::addColumn<bool>("advance");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("soundFile");
    QTest::addColumn<QString>("written");  // Sound as written
    QTest::addColumn<bool>("underX11");
    QTest::addColumn<bool>("portal");
    QTest::newRow("all on") << true << true << true << "/usr/share/sounds/my bell.oga" << "/usr/share/sounds/my bell.oga"
                            << true << true;
    QTest::newRow("all off") << false << false << false << "/usr/share/sounds/bell.wav" << "None" << false << false;
    QTest::newRow("sound checked without a file") << true << false << true << "" << "None" << false << true;
}

void TstForm2::okWritesTheOptions() {
    QFETCH(bool, retro);
    QFETCH(bool, advance);
    QFETCH(bool, sound);
    QFETCH(QString, soundFile);
    QFETCH(QString, written);
    QFETCH(bool, underX11);
    QFETCH(bool, portal);
    Dialog d({procedure(QStringLiteral("Task"))},
             {QStringLiteral("Maintenance=0"), QStringLiteral("RetroScan=%1").arg(retro ? 0 : 1),
              QStringLiteral("AdvanceDate=%1").arg(advance ? 0 : 1), QStringLiteral("Sound=/old.wav"),
              QStringLiteral("StartUnderX11=%1").arg(underX11 ? 0 : 1),
              QStringLiteral("WaylandPortal=%1").arg(portal ? 0 : 1)});
    d.open(QStringLiteral("Task"));
    Ui::Form2& c = d.c();
    // Shown from the values read at start-up.
    QCOMPARE(c.chkRetro->isChecked(), !retro);
    QCOMPARE(c.chkAdvance->isChecked(), !advance);
    QCOMPARE(c.chkStartUnderX11->isChecked(), !underX11);
    QCOMPARE(c.chkWaylandPortal->isChecked(), !portal);
    QVERIFY(c.chkSound->isChecked());
    QCOMPARE(c.txtSound->text(), QStringLiteral("/old.wav"));
    QVERIFY(c.frmSound->isEnabled() && c.txtSound->isEnabled() && c.cmdSound->isEnabled() && c.lblSound->isEnabled());

    c.chkRetro->setChecked(retro);
    c.chkAdvance->setChecked(advance);
    c.chkStartUnderX11->setChecked(underX11);
    c.chkWaylandPortal->setChecked(portal);
    c.chkSound->setChecked(sound);
    QCOMPARE(c.txtSound->isEnabled(), sound);
    QCOMPARE(c.cmdSound->isEnabled(), sound);
    c.txtSound->setText(soundFile);
    c.Slider1->setValue(45);
    d.click(c.cmdOK);

    QVERIFY(d.messages().isEmpty());
    QVERIFY(!d.form().isVisible());
    const settings::StartupSettings s = settings::readStartupSettings(d.app.folder.settingsPath());
    QCOMPARE(s.retroScan, retro);
    QCOMPARE(s.advanceDate, advance);
    QCOMPARE(s.intervalSeconds, 45);
    QCOMPARE(s.sound, written);
    QCOMPARE(s.startUnderX11, underX11);
    QCOMPARE(s.waylandPortal, portal);
    QVERIFY(!settings::maintenanceRequested(d.app.folder.settingsPath()));  // other keys kept
    QCOMPARE(d.app.state->RetroScanEnabled, retro);
    QCOMPARE(d.app.state->AdvanceDateEnabled, advance);
    QCOMPARE(d.app.state->SoundFile, written);
    QCOMPARE(d.app.state->StartUnderX11, underX11);
    QCOMPARE(d.app.state->WaylandPortal, portal);
    // No task is selected in the refreshed list.
    QVERIFY(!d.app.main().controls().cmdProperties->isEnabled());
    QVERIFY(!d.app.main().controls().cmdDelete->isEnabled());

    // Opening again shows what was stored.
    d.open(QStringLiteral("Task"));
    QCOMPARE(c.chkSound->isChecked(), written != QLatin1String("None"));
    QCOMPARE(c.txtSound->text(), written == QLatin1String("None") ? QString() : written);
}

void TstForm2::failedSettingsWriteStillCloses() {
    Dialog d({procedure(QStringLiteral("Task"))});
    QVERIFY(QDir().mkdir(d.app.folder.settingsPath()));  // Settings.ini cannot be written
    d.open(QStringLiteral("Task"));
    d.c().txtName->setText(QStringLiteral("Saved anyway"));
    d.c().chkAdvance->setChecked(true);
    d.click(d.c().cmdOK);
    // One message per key; every key is attempted and the dialog still closes.
    QCOMPARE(d.messages(), QStringList(6, QStringLiteral("Zandrel: Error Writing Zandrel.INI")));
    for (const auto& m : d.app.dialogs.messages)
        QCOMPARE(m.flags, 16);
    QVERIFY(!d.form().isVisible());
    QCOMPARE(d.app.folder.names(), QStringList{"Saved anyway"});
    QVERIFY(d.app.state->AdvanceDateEnabled);
}

void TstForm2::browseButtons() {
    Dialog d({procedure(QStringLiteral("Task"))});
    d.open(QStringLiteral("Task"));
    Ui::Form2& c = d.c();
    d.app.dialogs.openFileResults << QStringLiteral("/opt/My Tools/run") << QString()
                                  << QStringLiteral("/snd/ding.ogg");
    d.click(c.Command1);
    QCOMPARE(c.txtCmdLine->text(), QStringLiteral("'/opt/My Tools/run'"));
    d.click(c.Command1);  // cancelled
    QCOMPARE(c.txtCmdLine->text(), QStringLiteral("'/opt/My Tools/run'"));
    c.chkSound->setChecked(true);
    d.click(c.cmdSound);
    QCOMPARE(c.txtSound->text(), QStringLiteral("/snd/ding.ogg"));
    QCOMPARE(d.app.dialogs.openFileFilters.value(2), QStringLiteral("Sound Files (*.wav *.ogg *.oga)"));
}

void TstForm2::savingWaitsAndMarksTheRecordBusy() {
    Dialog d({procedure(QStringLiteral("Task"))});
    d.open(QStringLiteral("Task"));
    ProgramState& state = *d.app.state;
    // Watches every yield: RecordBusy must be set, and the five buttons disabled, while saving.
    bool busyWhileSaving = false;
    bool idleWhileWaiting = true;
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (state.RecordBusy && !d.fiveButtons().contains(true))
            busyWhileSaving = true;
        if (state.ScanInProgress && !d.c().cmdOK->isEnabled())
            idleWhileWaiting = false;  // saving began while a scan was still marked as running
    });
    probe.start();
    state.ScanInProgress = true;  // a scan that never finishes: the wait gives up and clears it
    d.click(d.c().cmdApply);
    probe.stop();
    QVERIFY(busyWhileSaving);
    QVERIFY(idleWhileWaiting);
    QVERIFY(!state.ScanInProgress);
    QVERIFY(!state.RecordBusy);
    QVERIFY(d.messages().isEmpty());
}

void TstForm2::reloadOperations() {
    Dialog d({procedure(QStringLiteral("A")), procedure(QStringLiteral("B"))});
    d.open(QStringLiteral("A"));
    d.app.folder.add(procedure(QStringLiteral("Added later"), QStringLiteral("WK"), 2));
    d.app.state->SelectedTaskName = QStringLiteral("Added later");
    d.app.state->PropertiesOpen = true;  // opened from the missed-task window: rescheduling
    d.form().LoadForm2();
    QCOMPARE(d.c().txtName->text(), QStringLiteral("Added later"));
    QVERIFY(d.c().optWeekends->isChecked());
    QCOMPARE(d.c().SSTab1->currentIndex(), 2);
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - Added later"));
    QCOMPARE(d.fiveButtons(), kFiveOn);

    d.app.state->PropertiesOpen = false;
    d.c().SSTab1->setCurrentIndex(3);
    d.app.state->SelectedTaskName = QStringLiteral("B");
    d.form().Refresh_Form();
    QCOMPARE(d.c().txtName->text(), QStringLiteral("B"));
    QCOMPARE(d.c().SSTab1->currentIndex(), 3);
}

void TstForm2::pickersWriteTheNextLaunch_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("picker");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("written");  // today or now, as the fixture's clock has them
    QTest::newRow("calendar") << "cmdNewDate" << int(Picker::frmCal4Prop) << "txtNewDate" << "12/21/26";
    QTest::newRow("clock") << "cmdNewTime" << int(Picker::Form3) << "txtNewTime" << "10:30 AM";
}

void TstForm2::pickersWriteTheNextLaunch() {
    QFETCH(QString, button);
    QFETCH(int, picker);
    QFETCH(QString, box);
    QFETCH(QString, written);
    TaskRecord r = procedure(QStringLiteral("Once"), QStringLiteral("ON"));
    r.NEXTDATE = QDate(2027, 3, 1);
    r.NEXTTIME = QTime(18, 0);
    r.LASTRESULT = 0;
    Dialog d({r});
    d.open(QStringLiteral("Once"));
    d.c().SSTab1->setCurrentIndex(2);
    d.click(d.form().findChild<QPushButton*>(button));
    QDialog* opened = openPickerWindow(static_cast<Picker>(picker));
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QCOMPARE(d.form().findChild<QLineEdit*>(box)->displayText(), written);
    d.click(d.c().cmdOK);
    const TaskRecord saved = d.stored(QStringLiteral("Once"));
    QCOMPARE(saved.LASTRESULT, -1);
    QCOMPARE(box == QLatin1String("txtNewDate") ? QVariant(saved.NEXTDATE) : QVariant(saved.NEXTTIME),
             box == QLatin1String("txtNewDate") ? QVariant(QDate(2026, 12, 21)) : QVariant(QTime(10, 30)));
}

void TstForm2::helpOpensTheKeySyntax() {
    Dialog d({procedure(QStringLiteral("Task"))});
    d.open(QStringLiteral("Task"));
    d.c().SSTab1->setCurrentIndex(1);
    d.click(d.c().cmdHelp);
    frmMacroHelp* help = d.app.windows->find<frmMacroHelp>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(d.form().isVisible());  // modeless: the dialog stays usable
}

void TstForm2::mainWindowOpensTheDialog_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "cmdProperties";
    QTest::newRow("menu command") << "mnuProperties";
    QTest::newRow("double click") << "dblName";
}

void TstForm2::mainWindowOpensTheDialog() {
    QFETCH(QString, how);
    Dialog d({procedure(QStringLiteral("One")), procedure(QStringLiteral("Two"))});
    frmMain& main = d.app.main();
    main.show();
    Ui::frmMain& m = main.controls();
    const QRect row = m.dblName->visualRect(m.dblName->model()->index(1, 0));
    QTest::mouseClick(m.dblName->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(m.cmdDelete->isEnabled());
    if (how == QLatin1String("cmdProperties"))
        QTest::mouseClick(m.cmdProperties, Qt::LeftButton);
    else if (how == QLatin1String("mnuProperties"))
        m.mnuProperties->trigger();
    else
        QTest::mouseDClick(m.dblName->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(d.form().isVisible());
    QCOMPARE(d.app.state->SelectedTaskName, QStringLiteral("Two"));
    QCOMPARE(d.form().windowTitle(), QStringLiteral("Task Properties - Two"));
    QCOMPARE(d.c().txtName->text(), QStringLiteral("Two"));
    // While the dialog is open its task cannot be deleted from the main window.
    QVERIFY(!m.cmdDelete->isEnabled());
    QVERIFY(!m.mnuDelete->isEnabled());
}

QTEST_MAIN(TstForm2)
#include "tst_form2.moc"
