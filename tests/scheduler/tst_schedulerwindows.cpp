// The windows the scan hands tasks to: their captions and controls, the reminder window's
// ReminderShowing and keep-on-top, and the properties dialog's InitDB.

#include "schedulerfixture.h"

#include "ui_Form2.h"
#include "ui_frmNotify.h"
#include "ui_frmReminder.h"

#include "editing/Form2.h"
#include "reminders/frmReminder.h"
#include "views/frmNotify.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace tw;
using namespace tw::test;

namespace {
QString captionOf(QWidget& window, const QString& name) {
    QObject* child = window.findChild<QObject*>(name);
    if (auto* label = qobject_cast<QLabel*>(child))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(child))
        return button->text();
    return QStringLiteral("<no control %1>").arg(name);
}
} // namespace

class TestSchedulerWindows : public QObject {
    Q_OBJECT
private slots:
    void captions_data();
    void captions();
    void reminderWindowOpensOnTopAndClears();
    void notifyRowsStayAligned();
    void propertiesDialogFrame();
    void initDbOpensThePropertiesCursor();
};

void TestSchedulerWindows::captions_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("reminder title") << "frmReminder" << "lblReminder" << "Reminder";
    QTest::newRow("reminder Label1") << "frmReminder" << "Label1" << "You have a scheduled reminder message:";
    QTest::newRow("reminder Label4") << "frmReminder" << "Label4" << "Regarding:";
    QTest::newRow("reminder Label3") << "frmReminder" << "Label3" << "Date:";
    QTest::newRow("reminder Label2") << "frmReminder" << "Label2" << "Time:";
    QTest::newRow("reminder ReSchedule") << "frmReminder" << "cmdReSchedule" << "&ReSchedule";
    QTest::newRow("reminder Snooze") << "frmReminder" << "cmdSnooze" << "Snooze";
    QTest::newRow("reminder OK") << "frmReminder" << "cmdOK" << "OK";
    QTest::newRow("notify Label1") << "frmNotify" << "Label1" << "Incomplete Tasks";
    QTest::newRow("notify Label2")
        << "frmNotify" << "Label2"
        << "The following tasks were scheduled for a previous date or time and were unable to be launched.  Tickwell "
           "may not have been running, your system may have been busy,  or your computer may have been turned off.  "
           "Select 'ReSchedule' to schedule these tasks for a later date. Select 'Advance All' to have Tickwell "
           "advance the scheduled date for each task as if it had been completed once.  Tickwell will not attempt to "
           "perform these tasks again until they have been rescheduled.";
    QTest::newRow("notify Advance All") << "frmNotify" << "cmdAutoAdvance" << "&Advance All";
    QTest::newRow("notify Close") << "frmNotify" << "cmdClose" << "&Close";
    QTest::newRow("notify ReSchedule") << "frmNotify" << "cmdReSchedule" << "&ReSchedule";
    QTest::newRow("notify chkRetro") << "frmNotify" << "chkRetro"
                                     << "Don't notify me again of tasks that have not been completed.";
    QTest::newRow("properties Label5") << "Form2" << "Label5" << "Next Launch Date";
    QTest::newRow("properties Label4") << "Form2" << "Label4" << "Next Launch Time";
}

void TestSchedulerWindows::captions() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    AppFixture f;
    QWidget* w = nullptr;
    if (window == QLatin1String("frmReminder"))
        w = &f.windows->get<frmReminder>();
    else if (window == QLatin1String("frmNotify"))
        w = &f.windows->get<frmNotify>();
    else
        w = &f.windows->get<Form2>();
    QCOMPARE(captionOf(*w, control), caption);
}

void TestSchedulerWindows::reminderWindowOpensOnTopAndClears() {
    AppFixture f;
    frmReminder& r = f.windows->get<frmReminder>();
    QCOMPARE(r.windowTitle(), QStringLiteral("Reminder Message"));
    QVERIFY(r.controls().txtDetail->isReadOnly());
    QCOMPARE(r.controls().txtDetail->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!f.state->ReminderShowing);

    r.show();
    QVERIFY(r.isVisible());
    QVERIFY(f.state->ReminderShowing);
    QVERIFY(r.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(f.dialogs.messages.isEmpty());

    QPointer<frmReminder> alive(&r);
    r.close();
    QVERIFY(!f.state->ReminderShowing);
    QTRY_VERIFY(alive.isNull());
    // The next reminder gets a new window.
    QVERIFY(f.windows->find<frmReminder>() == nullptr);
}

void TestSchedulerWindows::notifyRowsStayAligned() {
    AppFixture f;
    frmNotify& n = f.windows->get<frmNotify>();
    QCOMPARE(n.windowTitle(), QStringLiteral("Incomplete Scheduled Tasks"));
    QVERIFY(!n.controls().chkRetro->isChecked());
    n.addRow("A", "12/20/26", "10:00:00 AM", 1);
    n.addRow("B", "12/19/26", "9:00:00 AM", 2);
    QCOMPARE(n.controls().lstDate->item(1)->text(), QStringLiteral("12/19/26"));
    QCOMPARE(n.controls().lstTime->item(1)->text(), QStringLiteral("9:00:00 AM"));
    n.clearRows();
    QCOMPARE(n.controls().lbTasks->count() + n.controls().lstDate->count() + n.controls().lstTime->count(), 0);
}

void TestSchedulerWindows::propertiesDialogFrame() {
    AppFixture f;
    Form2& p = f.windows->get<Form2>();
    QCOMPARE(p.windowTitle(), QStringLiteral("Task Properties"));
    QTabWidget* tabs = p.findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    QVERIFY(tabs);
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->tabText(i);
    QCOMPARE(pages, (QStringList{"Settings", "Macro", "Frequency", "Detail", "All Tasks"}));
    QLineEdit* date = p.controls().txtNewDate;
    QLineEdit* time = p.controls().txtNewTime;
    QCOMPARE(date->parentWidget(), tabs->widget(2));
    QCOMPARE(date->displayText(), QStringLiteral("__/__/__"));
    QCOMPARE(time->displayText(), QStringLiteral("__:__ __"));
    date->setText(QStringLiteral("12/22/26"));
    time->setText(QStringLiteral("09:05 PM"));
    QCOMPARE(date->displayText(), QStringLiteral("12/22/26"));
    QCOMPARE(time->displayText(), QStringLiteral("09:05 PM"));
}

void TestSchedulerWindows::initDbOpensThePropertiesCursor() {
    AppFixture f;
    f.folder.addNamed({"One", "Two"});
    QVERIFY(f.start());
    TableCursor* before = f.state->PropsCursor.get();
    f.state->PropsCursor->moveLast();
    Form2& p = f.windows->get<Form2>();
    p.InitDB();
    QVERIFY(f.state->PropsCursor.get() != before);
    QCOMPARE(textField(*f.state->PropsCursor, field::TASKNAME), QStringLiteral("One"));
    // A task added meanwhile is seen by the new cursor.
    f.folder.addNamed({"Three"});
    p.InitDB();
    QCOMPARE(f.state->PropsCursor->recordCount(), 3);
}

QTEST_MAIN(TestSchedulerWindows)
#include "tst_schedulerwindows.moc"
