// The missed-task window filled by a real scan: its rows kept aligned, "Advance All" through
// the main window's AutoAdvance, "ReSchedule", "Close", the title bar and chkRetro.

#include "schedulerfixture.h"

#include "ui_Form2.h"
#include "ui_frmNotify.h"

#include "editing/Form2.h"
#include "platform/ui.h"
#include "views/frmNotify.h"

#include <QCheckBox>
#include <QListWidget>
#include <QWindow>

using namespace tw;
using namespace tw::test;

namespace {

const QDate kToday(2026, 12, 21);

TaskRecord missed(const QString& name, const QString& freq, const QDate& date, const QTime& time, int interval = 1) {
    TaskRecord r = procedure(name, freq, interval);
    r.NEXTDATE = date;
    r.NEXTTIME = time;
    return r;
}

// The program with the missed-task check on, after a scan that listed `records`.
struct NotifyFixture : SchedulerFixture {
    explicit NotifyFixture(const QList<TaskRecord>& records) : SchedulerFixture(records) {
        state->RetroScanEnabled = true;
        tick();
        if (!notify())
            qFatal("the scan listed nothing");
    }
    frmNotify* notify() const { return windows->find<frmNotify>(); }
    Ui::frmNotify& n() const { return notify()->controls(); }
    QStringList column(QListWidget* list) const {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

} // namespace

class TestNotify : public QObject {
    Q_OBJECT
private slots:
    void init() { useCLocale(); }

    void rowsFollowTheClickedList_data();
    void rowsFollowTheClickedList();
    void advanceAllTwiceGivesTwoSteps();
    void advanceAllShowsTheNewValuesInTheOpenProperties();
    void advanceAllErrorKeepsTheEarlierSteps();
    void advanceAllWithRetroChecked();
    void advanceAllDuringARunningScanLeavesItsFlags();
    void rescheduleTakesTheSelectedOrFirstRow_data();
    void rescheduleTakesTheSelectedOrFirstRow();
    void rescheduleOfTheLastRowCloses();
    void closing_data();
    void closing();
};

void TestNotify::rowsFollowTheClickedList_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("names") << "lbTasks" << false;
    QTest::newRow("dates") << "lstDate" << false;
    QTest::newRow("times") << "lstTime" << false;
    QTest::newRow("times by keyboard") << "lstTime" << true;
}

void TestNotify::rowsFollowTheClickedList() {
    QFETCH(QString, list);
    QFETCH(bool, byKeyboard);
    NotifyFixture f({missed("A", "DA", kToday.addDays(-1), QTime(9, 0)), missed("B", "DA", kToday.addDays(-2), QTime(8, 0)),
                     missed("C", "DA", kToday.addDays(-3), QTime(7, 0))});
    QCOMPARE(f.column(f.n().lbTasks), (QStringList{"A", "B", "C"}));
    QCOMPARE(f.column(f.n().lstDate), (QStringList{"12/20/26", "12/19/26", "12/18/26"}));
    QCOMPARE(f.column(f.n().lstTime), (QStringList{"9:00:00 AM", "8:00:00 AM", "7:00:00 AM"}));
    auto* clicked = f.notify()->findChild<QListWidget*>(list);
    if (byKeyboard) {
        clicked->setCurrentRow(0);
        QTest::keyClick(clicked, Qt::Key_Down);
        QTest::keyClick(clicked, Qt::Key_Down);
    } else {
        const QRect item = clicked->visualItemRect(clicked->item(2));
        QTest::mouseClick(clicked->viewport(), Qt::LeftButton, {}, item.center());
    }
    for (QListWidget* l : {f.n().lbTasks, f.n().lstDate, f.n().lstTime}) {
        QCOMPARE(l->currentRow(), 2);
        QCOMPARE(l->selectedItems().size(), 1);
    }
}

void TestNotify::advanceAllTwiceGivesTwoSteps() {
    NotifyFixture f({missed("Daily", "DA", kToday.addDays(-5), QTime(9, 0)),
                     missed("Quarter hour", "MN", kToday.addDays(-1), QTime(23, 50), 15),
                     missed("Hourly", "HO", kToday, QTime(8, 15), 2),
                     missed("Weekdays", "WD", QDate(2026, 12, 20), QTime(7, 0)),  // a Sunday
                     missed("Once", "ON", kToday.addDays(-1), QTime(6, 0)),
                     missed("Gone", "DA", kToday.addDays(-1), QTime(6, 0)),
                     missed("Daily", "DA", kToday.addDays(-9), QTime(9, 0))});
    // Deleted after it was listed.
    {
        auto db = Database::open(f.folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
            if (textField(*cursor, field::TASKNAME) == QLatin1String("Gone")) {
                cursor->deleteRecord();
                break;
            }
    }
    const QStringList rowsBefore = f.column(f.n().lbTasks);
    QCOMPARE(rowsBefore, (QStringList{"Daily", "Quarter hour", "Hourly", "Weekdays", "Once", "Gone", "Daily"}));

    f.click(f.n().cmdAutoAdvance);
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(storedTask(f.folder, "Daily").NEXTDATE, kToday.addDays(-4));
    QCOMPARE(storedTask(f.folder, "Quarter hour").NEXTDATE, kToday);
    QCOMPARE(storedTask(f.folder, "Quarter hour").NEXTTIME, QTime(0, 5));
    QCOMPARE(storedTask(f.folder, "Hourly").NEXTTIME, QTime(10, 15));
    QCOMPARE(storedTask(f.folder, "Weekdays").NEXTDATE, QDate(2026, 12, 21));
    QCOMPARE(storedTask(f.folder, "Once").NEXTTIME, QTime(6, 0));
    QCOMPARE(storedTask(f.folder, "Once").LASTRESULT, -1);
    QCOMPARE(f.column(f.n().lstDate),
             (QStringList{"12/17/26", "12/21/26", "12/21/26", "12/21/26", "12/20/26", "12/20/26", "12/13/26"}));
    QCOMPARE(f.column(f.n().lstTime), (QStringList{"9:00:00 AM", "12:05 AM", "10:15 AM", "7:00:00 AM", "6:00:00 AM",
                                                   "6:00:00 AM", "9:00:00 AM"}));

    f.click(f.n().cmdAutoAdvance);
    // Two tasks of one name: each row advances its own task, one step per Advance All.
    auto db = Database::open(f.folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    QList<QDate> dailies;
    for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
        if (textField(*cursor, field::TASKNAME) == QLatin1String("Daily"))
            dailies << dateField(*cursor, field::NEXTDATE);
    QCOMPARE(dailies, (QList<QDate>{kToday.addDays(-3), kToday.addDays(-7)}));
    QCOMPARE(storedTask(f.folder, "Quarter hour").NEXTTIME, QTime(0, 20));
    QCOMPARE(storedTask(f.folder, "Hourly").NEXTTIME, QTime(12, 15));
    QCOMPARE(storedTask(f.folder, "Weekdays").NEXTDATE, QDate(2026, 12, 22));
    QCOMPARE(storedTask(f.folder, "Once").NEXTTIME, QTime(6, 0));

    QVERIFY(f.notify()->isVisible());
    QVERIFY(f.state->NotifyPending);
    QCOMPARE(f.column(f.n().lbTasks), rowsBefore);
    QVERIFY(f.n().cmdAutoAdvance->isEnabled() && f.n().cmdReSchedule->isEnabled());
    QVERIFY(f.main().Timer1().isRunning());
    QVERIFY(f.c().dblName->isEnabled());
    QVERIFY(!ui::isHourglass());
}

void TestNotify::advanceAllShowsTheNewValuesInTheOpenProperties() {
    NotifyFixture f({missed("Weekly", "WE", kToday.addDays(-1), QTime(9, 0)),
                     missed("Minutes", "MN", kToday.addDays(-1), QTime(9, 0), 30)});
    Form2& properties = f.windows->get<Form2>();
    properties.InitDB();  // stands on "Weekly"
    properties.show();
    f.click(f.n().cmdAutoAdvance);
    QCOMPARE(properties.controls().txtNewDate->text(), QStringLiteral("12/27/26"));
    QCOMPARE(properties.controls().txtNewTime->text(), QStringLiteral("09:00 AM"));
}

void TestNotify::advanceAllErrorKeepsTheEarlierSteps() {
    TaskRecord broken = missed("Broken", "DA", kToday.addDays(-1), QTime(9, 0));
    broken.INTERVAL = QVariant();
    NotifyFixture f({missed("First", "DA", kToday.addDays(-1), QTime(9, 0)), broken,
                     missed("Last", "DA", kToday.addDays(-1), QTime(9, 0))});
    f.click(f.n().cmdAutoAdvance);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Tickwell encountered an error while attempting to advance the date of this task.  It is "
                            "recommended that you close and restart Tickwell."));
    QCOMPARE(f.dialogs.messages[0].flags, 0);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Tickwell"));
    QCOMPARE(storedTask(f.folder, "First").NEXTDATE, kToday);
    QCOMPARE(storedTask(f.folder, "Broken").NEXTDATE, kToday.addDays(-1));
    QCOMPARE(storedTask(f.folder, "Last").NEXTDATE, kToday.addDays(-1));
    QVERIFY(f.notify()->isVisible());
    QVERIFY(f.n().cmdAutoAdvance->isEnabled());
    // The scheduler keeps running.
    QVERIFY(f.main().Timer1().isRunning());
    QVERIFY(f.c().dblName->isEnabled());
}

void TestNotify::advanceAllWithRetroChecked() {
    NotifyFixture f({missed("A", "DA", kToday.addDays(-1), QTime(9, 0))});
    f.n().chkRetro->setChecked(true);
    f.click(f.n().cmdAutoAdvance);
    QVERIFY(!f.state->RetroScanEnabled);
    QVERIFY(f.state->NotifyPending);
}

// A scan still running (a macro's wait): Advance All goes on after its bounded wait, and the
// flags stay with the scan that set them.
void TestNotify::advanceAllDuringARunningScanLeavesItsFlags() {
    NotifyFixture f({missed("A", "DA", kToday.addDays(-1), QTime(9, 0))});
    f.state->ScanInProgress = true;
    f.state->RecordBusy = true;
    f.click(f.n().cmdAutoAdvance);
    QCOMPARE(f.column(f.n().lstDate), QStringList{"12/21/26"});
    QVERIFY(f.state->ScanInProgress);
    QVERIFY(f.state->RecordBusy);
    f.state->ScanInProgress = false;
    f.state->RecordBusy = false;
}

void TestNotify::rescheduleTakesTheSelectedOrFirstRow_data() {
    QTest::addColumn<int>("selected");  // clicked in lstTime; -1: none
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("none selected") << -1 << "A" << QStringList{"B", "C"};
    QTest::newRow("third selected in the times") << 2 << "C" << QStringList{"A", "B"};
}

void TestNotify::rescheduleTakesTheSelectedOrFirstRow() {
    QFETCH(int, selected);
    QFETCH(QString, taken);
    QFETCH(QStringList, left);
    NotifyFixture f({missed("A", "DA", kToday.addDays(-1), QTime(9, 0)), missed("B", "DA", kToday.addDays(-2), QTime(8, 0)),
                     missed("C", "DA", kToday.addDays(-3), QTime(7, 0))});
    if (selected >= 0) {
        QListWidget* times = f.n().lstTime;
        QTest::mouseClick(times->viewport(), Qt::LeftButton, {}, times->visualItemRect(times->item(selected)).center());
    }
    f.click(f.n().cmdReSchedule);
    QCOMPARE(f.state->SelectedTaskName, taken);
    QVERIFY(f.state->PropertiesOpen);
    Form2* properties = f.windows->find<Form2>();
    QVERIFY(properties && properties->isVisible());
    QCOMPARE(textField(*f.state->PropsCursor, field::TASKNAME), taken);
    QCOMPARE(f.column(f.n().lbTasks), left);
    QCOMPARE(f.n().lstDate->count(), 2);
    QCOMPARE(f.n().lstTime->count(), 2);
    // The dates and times left still belong to the names beside them.
    const QString firstDate = left[0] == QLatin1String("A") ? "12/20/26" : "12/19/26";
    QCOMPARE(f.n().lstDate->item(0)->text(), firstDate);
    QVERIFY(f.notify()->isVisible());
    QVERIFY(f.state->NotifyPending);
    QVERIFY(f.n().cmdReSchedule->isEnabled() && f.n().cmdAutoAdvance->isEnabled());
    QVERIFY(!ui::isHourglass());
    // The task keeps its values until the properties dialog saves it.
    QCOMPARE(storedTask(f.folder, taken).NEXTDATE, taken == QLatin1String("A") ? kToday.addDays(-1) : kToday.addDays(-3));
}

void TestNotify::rescheduleOfTheLastRowCloses() {
    NotifyFixture f({missed("A", "DA", kToday.addDays(-1), QTime(9, 0)), missed("B", "DA", kToday.addDays(-2), QTime(8, 0))});
    QPointer<frmNotify> alive(f.notify());
    f.n().chkRetro->setChecked(true);
    f.click(f.n().cmdReSchedule);
    f.click(f.n().cmdReSchedule);
    QCOMPARE(f.state->SelectedTaskName, QStringLiteral("B"));
    QTRY_VERIFY(alive.isNull());
    QVERIFY(!f.state->NotifyPending);
    // ReSchedule leaves the check as it was.
    QVERIFY(f.state->RetroScanEnabled);
    QVERIFY(!ui::isHourglass());
}

void TestNotify::closing_data() {
    QTest::addColumn<bool>("titleBar");
    QTest::addColumn<bool>("retroChecked");
    QTest::newRow("Close") << false << false;
    QTest::newRow("Close, don't notify") << false << true;
    QTest::newRow("title bar") << true << false;
    QTest::newRow("title bar, don't notify") << true << true;
}

void TestNotify::closing() {
    QFETCH(bool, titleBar);
    QFETCH(bool, retroChecked);
    NotifyFixture f({missed("A", "DA", kToday.addDays(-1), QTime(9, 0))});
    QPointer<frmNotify> alive(f.notify());
    f.n().chkRetro->setChecked(retroChecked);
    if (titleBar) {
        // The close request of the window itself, as the title bar's button makes it.
        QVERIFY(f.notify()->windowHandle());
        f.notify()->windowHandle()->close();
    } else {
        f.click(f.n().cmdClose);
    }
    QTRY_VERIFY(alive.isNull());
    QVERIFY(!f.state->NotifyPending);
    QCOMPARE(f.state->RetroScanEnabled, !retroChecked);
    QVERIFY(!ui::isHourglass());
    QCOMPARE(storedTask(f.folder, "A").NEXTDATE, kToday.addDays(-1));

    // The next scan lists the task again unless the check was switched off.
    f.at(QTime(10, 31, 5));
    f.tick();
    QCOMPARE(f.windows->isVisible<frmNotify>(), !retroChecked);
}

QTEST_MAIN(TestNotify)
#include "tst_notify.moc"
