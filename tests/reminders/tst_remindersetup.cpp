// The reminder setup: its opening state, saving a reminder with every field of the record,
// the refusals (no subject, invalid date or time, no interval) that keep every entry, the
// first save into an empty list, Cancel, and the main window's "&Reminder...".

#include "appfixture.h"
#include "editing/frmFreq.h"
#include "editing/pickers.h"
#include "platform/database.h"
#include "platform/ui.h"
#include "reminders/frmReminderSetup.h"
#include "store/taskrecord.h"
#include "ui_frmFreq.h"
#include "ui_frmMain.h"
#include "ui_frmReminderSetup.h"
#include "views/frmMain.h"

#include <QScreen>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;

namespace {

// The stored fields of the last record of Tasks.
QVariantMap lastRecord(const QString& databasePath) {
    auto db = Database::open(databasePath);
    auto tasks = db->openTable(QString::fromLatin1(kTasksTable));
    tasks->moveLast();
    QVariantMap fields;
    for (const QString& name : tasks->fieldNames())
        fields.insert(name.toUpper(), tasks->value(name));
    return fields;
}

int recordCount(const QString& databasePath) {
    auto db = Database::open(databasePath);
    return db->openTable(QString::fromLatin1(kTasksTable))->recordCount();
}

struct Setup {
    explicit Setup(const QStringList& existing = {}) {
        app.folder.addNamed(existing);
        if (!app.start())
            qFatal("start-up failed");
        window = &app.windows->get<frmReminderSetup>();
        window->showModeless();
    }
    Ui::frmReminderSetup& c() { return window->controls(); }

    static void retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        box->home(false);
        QTest::keyClicks(box, text);
    }
    // Chooses in the frequency dialog and confirms with its OK.
    void chooseFrequency(const QString& option, const QString& interval) {
        QTest::mouseClick(c().Command1, Qt::LeftButton);
        Ui::frmFreq& f = app.windows->find<frmFreq>()->controls();
        if (!option.isEmpty() && option != QLatin1String("optOnce")) {
            f.chkEvery->click();
            app.windows->find<frmFreq>()->findChild<QRadioButton*>(option)->click();
        }
        retype(f.txtInterval, interval);
        QTest::mouseClick(f.cmdOK, Qt::LeftButton);
    }
    void ok() { QTest::mouseClick(c().cmdOK, Qt::LeftButton); }
    // True once the dialog has been deleted.
    bool gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    AppFixture app;
    QPointer<frmReminderSetup> window;
};

} // namespace

class TestReminderSetup : public QObject {
    Q_OBJECT
private slots:
    void opensWithTodayNowOnceAndOne();
    void savedWithoutFrequencyDialogIsOnce();
    void savedFields_data();
    void savedFields();
    void noSubjectRefused();
    void invalidDateKeepsEntries_data();
    void invalidDateKeepsEntries();
    void emptiedIntervalRefused();
    void firstSaveLiftsEmptyList();
    void saveIntoListOnlyRefreshes();
    void nextReminderStartsAtOnceCaptionButKeepsConfirmedChoice();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void mainWindowOpensItModeless();
    void pickersWriteIntoTheirBoxes_data();
    void pickersWriteIntoTheirBoxes();
};

void TestReminderSetup::opensWithTodayNowOnceAndOne() {
    Setup s;  // the clock stands at 12/21/2026 10:30:05 AM
    QCOMPARE(s.window->windowTitle(), QStringLiteral("Schedule a Reminder Message"));
    QVERIFY(!s.window->isModal());
    QCOMPARE(s.c().txtNewDate->displayText(), QStringLiteral("12/21/26"));
    QCOMPARE(s.c().txtNewTime->displayText(), QStringLiteral("10:30 AM"));
    QCOMPARE(s.c().txtInterval->displayText(), QStringLiteral("1__"));
    QCOMPARE(s.c().lblFreq->text(), QStringLiteral("Once"));
    QVERIFY(s.c().txtRegarding->text().isEmpty());
    QVERIFY(s.c().txtDetail->toPlainText().isEmpty());
    QCOMPARE(s.c().Label3->text(),
             QStringLiteral("Set the date, time, and frequency at which you wish to be reminded with this message. "));
    QCOMPARE(s.c().Frame1->title(), QStringLiteral("Message"));
    QCOMPARE(s.c().cmdSetDate->text(), QStringLiteral("&Set Date"));
    QCOMPARE(s.c().cmdSetTime->text(), QStringLiteral("S&et Time"));
    QCOMPARE(s.c().Command1->text(), QStringLiteral("Set &Frequency"));
    QVERIFY(s.c().cmdOK->isDefault());
    // The masks take only digits (and letters for the marker); blanks show as '_'.
    Setup::retype(s.c().txtNewDate, QStringLiteral("ab1"));
    QCOMPARE(s.c().txtNewDate->displayText(), QStringLiteral("1_/__/__"));
    const QRect screen = s.window->screen()->geometry();
    const QRect frame = s.window->frameGeometry();
    QVERIFY(qAbs(frame.left() - (screen.width() - frame.width()) / 2) <= 1);
    QVERIFY(qAbs(frame.top() - (screen.height() - frame.height()) / 2) <= 1);
}

void TestReminderSetup::savedWithoutFrequencyDialogIsOnce() {
    Setup s;
    QVERIFY(!s.app.windows->find<frmFreq>());
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Dentist"));
    QTest::keyClick(s.c().txtRegarding, Qt::Key_Return);  // Enter saves
    QVERIFY(s.app.dialogs.messages.isEmpty());
    QVERIFY(s.gone());

    const QVariantMap r = lastRecord(s.app.folder.databasePath());
    QCOMPARE(r.value("TASKNAME").toString(), QStringLiteral("Dentist"));
    QVERIFY(r.value("DETAIL").isNull());
    QCOMPARE(r.value("CMDLINE").toString(), QStringLiteral("N/A"));
    QCOMPARE(r.value("FREQ").toString(), QStringLiteral("ON"));
    QCOMPARE(r.value("LASTRESULT").toInt(), -1);
    QCOMPARE(r.value("INTERVAL").toInt(), 1);
    QCOMPARE(r.value("FIRSTDATE").toString(), QStringLiteral("2026-12-21"));
    QCOMPARE(r.value("NEXTDATE").toString(), QStringLiteral("2026-12-21"));
    QCOMPARE(r.value("FIRSTTIME").toString(), QStringLiteral("10:30:00"));
    QCOMPARE(r.value("NEXTTIME").toString(), QStringLiteral("10:30:00"));
    QCOMPARE(r.value("LASTTRY").toString(), QStringLiteral("2026-12-21"));
    QCOMPARE(r.value("CREATEDATE").toString(), QStringLiteral("2026-12-21"));
    QCOMPARE(r.value("TYPE").toInt(), 2);
    // The table's defaults for what a reminder does not set.
    QCOMPARE(r.value("WINDOWSTATE").toInt(), 1);
    QCOMPARE(r.value("DISABLED").toInt(), 0);
    QCOMPARE(r.value("ISMACRO").toInt(), 0);
    QVERIFY(r.value("MACRO1").isNull());
}

void TestReminderSetup::savedFields_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("option");    // empty: frequency dialog not used
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QVariant>("lastResult");
    QTest::addColumn<int>("storedInterval");
    QTest::addColumn<QString>("storedDate");
    QTest::addColumn<QString>("storedTime");
    const QVariant none;
    QTest::newRow("once, typed date and time")
        << "" << "03/04/27" << "07:05 AM" << "" << "" << "ON" << QVariant(-1) << 1 << "2027-03-04" << "07:05:00";
    QTest::newRow("lower-case pm") << "" << "12/21/26" << "07:15 pm" << "" << "" << "ON" << QVariant(-1) << 1
                                   << "2026-12-21" << "19:15:00";
    QTest::newRow("12 AM is midnight") << "" << "12/22/26" << "12:00 AM" << "" << "" << "ON" << QVariant(-1) << 1
                                       << "2026-12-22" << "00:00:00";
    QTest::newRow("years 2") << "" << "12/21/26" << "10:30 AM" << "optYearly" << "2" << "YE" << none << 2
                             << "2026-12-21" << "10:30:00";
    QTest::newRow("minutes 15") << "" << "12/21/26" << "10:30 AM" << "optMinutes" << "15" << "MN" << none << 15
                                << "2026-12-21" << "10:30:00";
    QTest::newRow("weeks is WE") << "" << "12/21/26" << "10:30 AM" << "optWeekly" << "1" << "WE" << none << 1
                                 << "2026-12-21" << "10:30:00";
    QTest::newRow("weekends is WK") << "" << "12/21/26" << "10:30 AM" << "optWeekends" << "1" << "WK" << none << 1
                                    << "2026-12-21" << "10:30:00";
    QTest::newRow("weekdays") << "" << "12/21/26" << "10:30 AM" << "optWeekdays" << "1" << "WD" << none << 1
                              << "2026-12-21" << "10:30:00";
    QTest::newRow("bi-weeks") << "" << "12/21/26" << "10:30 AM" << "optBiWeekly" << "1" << "BI" << none << 1
                              << "2026-12-21" << "10:30:00";
    QTest::newRow("quarters, interval 0")
        << "" << "12/21/26" << "10:30 AM" << "optQuarterly" << "0" << "QU" << none << 0 << "2026-12-21" << "10:30:00";
    QTest::newRow("once chosen, interval 5")
        << "" << "12/21/26" << "10:30 AM" << "optOnce" << "5" << "ON" << QVariant(-1) << 5 << "2026-12-21" << "10:30:00";
    QTest::newRow("message kept") << "Bring the X-rays.\nAnd the card." << "12/21/26" << "10:30 AM" << ""
                                  << "" << "ON" << QVariant(-1) << 1 << "2026-12-21" << "10:30:00";
}

void TestReminderSetup::savedFields() {
    QFETCH(QString, detail);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, option);
    QFETCH(QString, interval);
    QFETCH(QString, freq);
    QFETCH(QVariant, lastResult);
    QFETCH(int, storedInterval);
    QFETCH(QString, storedDate);
    QFETCH(QString, storedTime);
    Setup s;
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Call the office"));
    s.c().txtDetail->setPlainText(detail);
    Setup::retype(s.c().txtNewDate, date);
    Setup::retype(s.c().txtNewTime, time);
    if (!option.isEmpty())
        s.chooseFrequency(option, interval);
    s.ok();
    QVERIFY2(s.app.dialogs.messages.isEmpty(),
             qPrintable(s.app.dialogs.messages.isEmpty() ? QString() : s.app.dialogs.messages[0].text));
    QVERIFY(s.gone());

    const QVariantMap r = lastRecord(s.app.folder.databasePath());
    QCOMPARE(r.value("TASKNAME").toString(), QStringLiteral("Call the office"));
    if (detail.isEmpty())
        QVERIFY(r.value("DETAIL").isNull());
    else
        QCOMPARE(r.value("DETAIL").toString(), detail);
    QCOMPARE(r.value("FREQ").toString(), freq);
    QCOMPARE(r.value("LASTRESULT").isNull(), lastResult.isNull());
    if (!lastResult.isNull())
        QCOMPARE(r.value("LASTRESULT").toInt(), lastResult.toInt());
    QCOMPARE(r.value("INTERVAL").toInt(), storedInterval);
    QCOMPARE(r.value("FIRSTDATE").toString(), storedDate);
    QCOMPARE(r.value("NEXTDATE").toString(), storedDate);
    QCOMPARE(r.value("FIRSTTIME").toString(), storedTime);
    QCOMPARE(r.value("NEXTTIME").toString(), storedTime);
    QCOMPARE(r.value("CMDLINE").toString(), QStringLiteral("N/A"));
    QCOMPARE(r.value("TYPE").toInt(), 2);
}

void TestReminderSetup::noSubjectRefused() {
    Setup s;
    s.c().txtDetail->setPlainText(QStringLiteral("text"));
    s.chooseFrequency(QStringLiteral("optDaily"), QStringLiteral("4"));
    s.ok();
    QCOMPARE(s.app.dialogs.messages.size(), 1);
    QCOMPARE(s.app.dialogs.messages[0].text, QStringLiteral("Please enter a subject for this reminder."));
    QCOMPARE(s.app.dialogs.messages[0].title, QStringLiteral("No subject"));
    QCOMPARE(s.app.dialogs.messages[0].flags, 0);
    QVERIFY(!s.gone());
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.window->focusWidget(), s.c().txtRegarding);
    QCOMPARE(recordCount(s.app.folder.databasePath()), 0);
    QCOMPARE(s.c().txtDetail->toPlainText(), QStringLiteral("text"));
    QCOMPARE(s.c().lblFreq->text(), QStringLiteral("Daily"));
}

void TestReminderSetup::invalidDateKeepsEntries_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("month 13") << "13/01/26" << "10:30 AM";
    QTest::newRow("day 32") << "01/32/27" << "10:30 AM";
    QTest::newRow("february 30") << "02/30/27" << "10:30 AM";
    QTest::newRow("date emptied") << "" << "10:30 AM";
    QTest::newRow("date half filled") << "12/2" << "10:30 AM";
    QTest::newRow("blank inside the month") << "1_/05/26" << "10:30 AM";
    QTest::newRow("blank inside the minute") << "12/21/26" << "10:3_ AM";
    QTest::newRow("hour 13 PM") << "12/21/26" << "13:30 PM";
    QTest::newRow("minute 60") << "12/21/26" << "10:60 AM";
    QTest::newRow("marker not AM/PM") << "12/21/26" << "10:30 XY";
    QTest::newRow("time emptied") << "12/21/26" << "";
}

void TestReminderSetup::invalidDateKeepsEntries() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    Setup s;
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Renew passport"));
    s.c().txtDetail->setPlainText(QStringLiteral("Photos first"));
    s.chooseFrequency(QStringLiteral("optMonthly"), QStringLiteral("6"));
    // A '_' stands for a position the user skipped.
    for (auto [box, text] : {std::pair{s.c().txtNewDate, date}, std::pair{s.c().txtNewTime, time}}) {
        if (text.contains(QLatin1Char('_')))
            box->setText(text);
        else
            Setup::retype(box, text);
    }
    QVERIFY(date.isEmpty() || !date.contains(QLatin1Char('_')) || s.c().txtNewDate->displayText() == date);
    QVERIFY(time.isEmpty() || !time.contains(QLatin1Char('_')) || s.c().txtNewTime->displayText() == time);
    const QString dateShown = s.c().txtNewDate->displayText();
    const QString timeShown = s.c().txtNewTime->displayText();
    s.ok();
    QCOMPARE(s.app.dialogs.messages.size(), 1);
    QCOMPARE(s.app.dialogs.messages[0].text,
             QStringLiteral("This reminder contains invalid date information.  Please enter a valid date and time."));
    QCOMPARE(s.app.dialogs.messages[0].title, QStringLiteral("Invalid Date/Time"));
    QCOMPARE(s.app.dialogs.messages[0].flags, 0);
    QCOMPARE(recordCount(s.app.folder.databasePath()), 0);
    QVERIFY(!s.gone());
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.window->focusWidget(), s.c().cmdSetDate);
    QCOMPARE(s.c().txtRegarding->text(), QStringLiteral("Renew passport"));
    QCOMPARE(s.c().txtDetail->toPlainText(), QStringLiteral("Photos first"));
    QCOMPARE(s.c().txtNewDate->displayText(), dateShown);
    QCOMPARE(s.c().txtNewTime->displayText(), timeShown);
    QCOMPARE(s.c().lblFreq->text(), QStringLiteral("Monthly"));
    QCOMPARE(s.c().txtInterval->displayText(), QStringLiteral("6__"));

    // Corrected, the same dialog saves.
    Setup::retype(s.c().txtNewDate, QStringLiteral("01/15/27"));
    Setup::retype(s.c().txtNewTime, QStringLiteral("09:00 AM"));
    s.ok();
    QCOMPARE(s.app.dialogs.messages.size(), 1);
    QVERIFY(s.gone());
    const QVariantMap r = lastRecord(s.app.folder.databasePath());
    QCOMPARE(r.value("FREQ").toString(), QStringLiteral("MO"));
    QCOMPARE(r.value("INTERVAL").toInt(), 6);
    QCOMPARE(r.value("NEXTDATE").toString(), QStringLiteral("2027-01-15"));
}

void TestReminderSetup::emptiedIntervalRefused() {
    Setup s;
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Water the plants"));
    Setup::retype(s.c().txtInterval, QString());
    QCOMPARE(s.c().txtInterval->displayText(), QStringLiteral("___"));
    s.ok();
    QCOMPARE(s.app.dialogs.messages.size(), 1);
    QCOMPARE(s.app.dialogs.messages[0].text, QStringLiteral("Please enter an interval for this reminder."));
    QCOMPARE(s.app.dialogs.messages[0].title, QStringLiteral("Tickwell"));
    QCOMPARE(s.window->focusWidget(), s.c().txtInterval);
    QVERIFY(!s.gone());
    QCOMPARE(recordCount(s.app.folder.databasePath()), 0);
}

void TestReminderSetup::firstSaveLiftsEmptyList() {
    Setup s;
    frmMain& main = s.app.main();
    Ui::frmMain& m = main.controls();
    QVERIFY(s.app.state->TaskListEmpty);
    QVERIFY(!m.dblName->isEnabled());
    QVERIFY(!m.cmdCalendar->isEnabled());
    QVERIFY(!m.mnuCalendar->isEnabled());
    main.Timer1().setEnabled(false);  // as a Delete that empties the list leaves it

    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("First one"));
    s.ok();
    QVERIFY(s.gone());
    QVERIFY(!s.app.state->TaskListEmpty);
    QVERIFY(m.dblName->isEnabled());
    QVERIFY(m.cmdCalendar->isEnabled());
    QVERIFY(m.mnuCalendar->isEnabled());
    QVERIFY(main.Timer1().isRunning());
    QCOMPARE(m.dblName->model()->rowCount(), 1);
    QCOMPARE(m.dblName->model()->index(0, 0).data().toString(), QStringLiteral("First one"));
}

void TestReminderSetup::saveIntoListOnlyRefreshes() {
    Setup s({QStringLiteral("Backup")});
    Ui::frmMain& m = s.app.main().controls();
    QVERIFY(!s.app.state->TaskListEmpty);
    QCOMPARE(m.dblName->model()->rowCount(), 1);
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Second"));
    s.ok();
    QVERIFY(s.gone());
    QCOMPARE(m.dblName->model()->rowCount(), 2);
    QCOMPARE(m.dblName->model()->index(1, 0).data().toString(), QStringLiteral("Second"));
    QCOMPARE(s.app.folder.names(), (QStringList{QStringLiteral("Backup"), QStringLiteral("Second")}));
}

void TestReminderSetup::nextReminderStartsAtOnceCaptionButKeepsConfirmedChoice() {
    Setup s;
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Rent"));
    s.chooseFrequency(QStringLiteral("optMonthly"), QStringLiteral("1"));
    s.ok();
    QVERIFY(s.gone());

    // A new setup dialog shows "Once", yet the frequency dialog kept its confirmed choice,
    // which is what a second save stores.
    s.window = &s.app.windows->get<frmReminderSetup>();
    s.window->showModeless();
    QCOMPARE(s.c().lblFreq->text(), QStringLiteral("Once"));
    QCOMPARE(s.c().txtInterval->displayText(), QStringLiteral("1__"));
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Rent again"));
    s.ok();
    QVERIFY(s.gone());
    QCOMPARE(lastRecord(s.app.folder.databasePath()).value("FREQ").toString(), QStringLiteral("MO"));
}

void TestReminderSetup::cancelWritesNothing_data() {
    QTest::addColumn<int>("how");  // 0 Cancel, 1 Esc, 2 the title bar's close
    QTest::newRow("cancel") << 0;
    QTest::newRow("esc") << 1;
    QTest::newRow("title bar") << 2;
}

void TestReminderSetup::cancelWritesNothing() {
    QFETCH(int, how);
    Setup s;
    QTest::keyClicks(s.c().txtRegarding, QStringLiteral("Never saved"));
    if (how == 0)
        QTest::mouseClick(s.c().cmdCancel, Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(s.c().txtRegarding, Qt::Key_Escape);
    else
        s.window->close();
    QVERIFY(s.gone());
    QCOMPARE(recordCount(s.app.folder.databasePath()), 0);
    QVERIFY(s.app.dialogs.messages.isEmpty());
    // The next one opens empty.
    frmReminderSetup& next = s.app.windows->get<frmReminderSetup>();
    QVERIFY(next.controls().txtRegarding->text().isEmpty());
}

void TestReminderSetup::mainWindowOpensItModeless() {
    AppFixture app;
    QVERIFY(app.start());
    Ui::frmMain& m = app.main().controls();
    m.mnuNewRemind->trigger();
    frmReminderSetup* setup = app.windows->find<frmReminderSetup>();
    QVERIFY(setup);
    QVERIFY(setup->isVisible());
    QVERIFY(!setup->isModal());
    QTest::keyClicks(setup->controls().txtRegarding, QStringLiteral("typed"));
    // A second "&Reminder..." brings the same dialog forward, entries kept.
    m.mnuNewRemind->trigger();
    QCOMPARE(app.windows->find<frmReminderSetup>(), setup);
    QCOMPARE(setup->controls().txtRegarding->text(), QStringLiteral("typed"));
}

void TestReminderSetup::pickersWriteIntoTheirBoxes_data() {
    QTest::addColumn<bool>("date");  // the calendar, else the clock
    QTest::addColumn<bool>("accept");
    QTest::newRow("calendar OK") << true << true;
    QTest::newRow("calendar Cancel") << true << false;
    QTest::newRow("clock OK") << false << true;
    QTest::newRow("clock Cancel") << false << false;
}

void TestReminderSetup::pickersWriteIntoTheirBoxes() {
    QFETCH(bool, date);
    QFETCH(bool, accept);
    Setup s;
    // The pickers open on today and now, which have moved on since the setup opened.
    s.app.clock.set(QDateTime(QDate(2027, 3, 4), QTime(19, 5)));
    QTest::mouseClick(date ? s.c().cmdSetDate : s.c().cmdSetTime, Qt::LeftButton);
    QVERIFY(!ui::isHourglass());
    QDialog* picker = openPickerWindow(date ? Picker::frmCal4Rem : Picker::frmRemClock);
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->windowTitle(), date ? QStringLiteral("Set Date") : QStringLiteral("Set Time"));
    auto* button = picker->findChild<QPushButton*>(accept ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.c().txtNewDate->displayText(), date && accept ? QStringLiteral("03/04/27") : QStringLiteral("12/21/26"));
    QCOMPARE(s.c().txtNewTime->displayText(), !date && accept ? QStringLiteral("07:05 PM") : QStringLiteral("10:30 AM"));
}

QTEST_MAIN(TestReminderSetup)
#include "tst_remindersetup.moc"
