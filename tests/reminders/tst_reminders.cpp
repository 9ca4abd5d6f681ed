// The reminder window and the snooze dialog, driven by control name: the answers (OK, Enter,
// Esc, the title bar), keeping on top and its two refusal messages, Snooze and its dialog,
// ReSchedule, the snooze's effect on the task record, and the reminder sound.

#include "../scheduler/schedulerfixture.h"

#include "ui_Form2.h"
#include "ui_frmReminder.h"
#include "ui_frmSnooze.h"

#include "editing/Form2.h"
#include "platform/ui.h"
#include "reminders/frmReminder.h"
#include "reminders/frmSnooze.h"

#include <QPlainTextEdit>
#include <QRadioButton>

using namespace tw;
using namespace tw::test;

namespace {

const QDate kToday(2026, 12, 21);

// The program started on `records`, with the reminder of the first one on screen.
struct ReminderFixture : SchedulerFixture {
    explicit ReminderFixture(const QList<TaskRecord>& records) : SchedulerFixture(records) {
        const TaskRecord& r = records.first();
        windows->get<frmReminder>().showReminder(r.TASKNAME, QStringLiteral("10:30:00 AM"),
                                                 QStringLiteral("12/21/26"), QString());
    }
    frmReminder* reminder() const { return windows->find<frmReminder>(); }
    frmSnooze* snooze() const { return windows->find<frmSnooze>(); }
    frmSnooze& openSnooze() {
        QTest::mouseClick(reminder()->controls().cmdSnooze, Qt::LeftButton);
        if (!snooze())
            qFatal("Snooze opened no dialog");
        return *snooze();
    }
    // Chooses `choice` (empty: none) and presses OK.
    void snoozeBy(const QString& choice) {
        frmSnooze& s = openSnooze();
        if (!choice.isEmpty())
            QTest::mouseClick(s.findChild<QRadioButton*>(choice), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(s.controls().cmdOK, Qt::LeftButton);
    }
};

// The widgets that Tab visits from `first`, in order, until it comes back.
QStringList tabOrder(QWidget* first) {
    QStringList names;
    QWidget* w = first;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            names << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    return names;
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void init() { useCLocale(); }
    void cleanup() { ui::setOnTopRefused(false); }

    void answeringClosesTheReminder_data();
    void answeringClosesTheReminder();
    void snoozeDropsOnTopAndOpensTheDialog();
    void cancelKeepsTheReminderBelowOthers();
    void refusedOnTopIsReported();
    void rescheduleOpensThePropertiesDialog();

    void snooze_data();
    void snooze();
    void snoozeOfARenamedTaskClosesSilently();
    void snoozeFailureKeepsTheDialogOpen_data();
    void snoozeFailureKeepsTheDialogOpen();
    void snoozeKeepsItsTaskWhenTheSelectionChanges();

    void soundPlaysOnceAsTheReminderAppears_data();
    void soundPlaysOnceAsTheReminderAppears();
    void unplayableSoundIsNotedOnce();
};

void TestReminders::answeringClosesTheReminder_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "OK";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Return") << "Return";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("title bar") << "close";
}

void TestReminders::answeringClosesTheReminder() {
    QFETCH(QString, how);
    ReminderFixture f({reminder("Call", "ON", kToday, QTime(10, 29), 0)});
    frmReminder* r = f.reminder();
    QVERIFY(r->isVisible());
    QVERIFY(f.state->ReminderShowing);
    QVERIFY(r->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(r->focusWidget(), r->controls().cmdOK);
    QPointer<frmReminder> alive(r);

    if (how == QLatin1String("OK"))
        QTest::mouseClick(r->controls().cmdOK, Qt::LeftButton);
    else if (how == QLatin1String("Enter"))
        QTest::keyClick(r->focusWidget(), Qt::Key_Enter);
    else if (how == QLatin1String("Return"))
        QTest::keyClick(r->focusWidget(), Qt::Key_Return);
    else if (how == QLatin1String("Esc"))
        QTest::keyClick(r->focusWidget(), Qt::Key_Escape);
    else
        r->close();

    QVERIFY(!f.state->ReminderShowing);
    QTRY_VERIFY(alive.isNull());
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(storedTask(f.folder, "Call").LASTRESULT, 0);
}

void TestReminders::snoozeDropsOnTopAndOpensTheDialog() {
    ReminderFixture f({reminder("Call", "ON", kToday, QTime(10, 29), 0)});
    f.state->SelectedTaskName = QStringLiteral("something else");
    frmSnooze& s = f.openSnooze();
    frmReminder* r = f.reminder();
    QVERIFY(r->isVisible());
    QVERIFY(!r->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(f.state->ReminderShowing);
    QCOMPARE(f.state->SelectedTaskName, QStringLiteral("Call"));

    QVERIFY(s.isVisible());
    QCOMPARE(s.windowTitle(), QStringLiteral("Snooze"));
    const QStringList captions = {"1 Minute", "5 Minutes", "30 Minutes", "1 Hour",
                                  "3 Hours",  "1 Day",     "1 Week",     "1 Month"};
    const QStringList order = {"opt1min", "opt5min", "opt30min", "opt1hour",
                               "opt3hours", "opt1day", "opt1week", "opt1month"};
    for (int i = 0; i < order.size(); ++i) {
        auto* option = s.findChild<QRadioButton*>(order[i]);
        QVERIFY2(option, qPrintable(order[i]));
        QCOMPARE(option->text(), captions[i]);
        QVERIFY2(!option->isChecked(), qPrintable(order[i]));
        // Two columns of four: the left one first, rows from the top.
        const bool left = i < 4;
        QCOMPARE(option->x() < s.controls().opt3hours->x(), left);
        QCOMPARE(option->y(), s.findChild<QRadioButton*>(order[i % 4])->y());
        if (i % 4)
            QVERIFY(option->y() > s.findChild<QRadioButton*>(order[i - 1])->y());
    }
    QCOMPARE(tabOrder(s.controls().opt1min), order + QStringList({"cmdOK", "cmdCancel"}));
    QCOMPARE(s.controls().cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(s.controls().cmdCancel->text(), QStringLiteral("Cancel"));
    QVERIFY(s.controls().cmdOK->isDefault());
    QVERIFY(f.dialogs.messages.isEmpty());

    // The keyboard: Tab visits every choice in turn, Space chooses one, and a choice
    // excludes the others.
    s.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s));
    QStringList visited;
    for (int i = 0; i < 10; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order + QStringList({"cmdOK", "cmdCancel"}));
    QCOMPARE(QApplication::focusWidget(), s.controls().opt1min);
    QTest::keyClick(s.controls().opt1min, Qt::Key_Space);
    QTest::keyClick(s.controls().opt1min, Qt::Key_Tab);
    QTest::keyClick(s.controls().opt5min, Qt::Key_Space);
    QVERIFY(s.controls().opt5min->isChecked());
    QVERIFY(!s.controls().opt1min->isChecked());
    s.controls().opt1month->setChecked(true);
    QVERIFY(!s.controls().opt5min->isChecked());
}

void TestReminders::cancelKeepsTheReminderBelowOthers() {
    ReminderFixture f({reminder("Call", "ON", kToday, QTime(10, 29), 0)});
    const TaskRecord before = storedTask(f.folder, "Call");
    frmSnooze& s = f.openSnooze();
    s.controls().opt1day->setChecked(true);
    QPointer<frmSnooze> alive(&s);
    QTest::mouseClick(s.controls().cmdCancel, Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
    QVERIFY(f.reminder() && f.reminder()->isVisible());
    QVERIFY(!f.reminder()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(f.state->ReminderShowing);
    const TaskRecord after = storedTask(f.folder, "Call");
    QCOMPARE(after.NEXTDATE, before.NEXTDATE);
    QCOMPARE(after.NEXTTIME, before.NEXTTIME);
    QCOMPARE(after.LASTRESULT, before.LASTRESULT);

    // Esc in the dialog is Cancel too.
    frmSnooze& again = f.openSnooze();
    alive = &again;
    QTest::keyClick(again.focusWidget() ? again.focusWidget() : &again, Qt::Key_Escape);
    QTRY_VERIFY(alive.isNull());
    QVERIFY(f.reminder() && f.reminder()->isVisible());
}

void TestReminders::refusedOnTopIsReported() {
    ui::setOnTopRefused(true);
    ReminderFixture f({reminder("Call", "ON", kToday, QTime(10, 29), 0)});
    QVERIFY(f.reminder()->isVisible());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Could not set the reminder to topmost window position"));
    QCOMPARE(f.dialogs.messages[0].flags, 48);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Tickwell"));
    // The labels are already filled behind the message.
    QCOMPARE(f.reminder()->controls().lblSubject->text(), QStringLiteral("Call"));

    f.openSnooze();
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[1].text, QStringLiteral("Could not reset the reminder window position."));
    QCOMPARE(f.dialogs.messages[1].flags, 48);
    QCOMPARE(f.dialogs.messages[1].title, QStringLiteral("Tickwell"));
    QVERIFY(f.snooze()->isVisible());
    QVERIFY(f.reminder()->isVisible());
}

void TestReminders::rescheduleOpensThePropertiesDialog() {
    ReminderFixture f({procedure("First"), reminder("Call", "DA", kToday.addDays(1), QTime(10, 30))});
    f.windows->get<frmReminder>().showReminder("Call", "10:30:00 AM", "12/21/26", QString());
    QPointer<frmReminder> alive(f.reminder());
    f.reminder()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.reminder()));
    // An access key clicks its button after the button's short press animation.
    QTest::keyClick(f.reminder(), Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(f.state->SelectedTaskName, QStringLiteral("Call"));
    Form2* properties = f.windows->find<Form2>();
    QVERIFY(properties && properties->isVisible());
    QCOMPARE(textField(*f.state->PropsCursor, field::TASKNAME), QStringLiteral("Call"));
    QVERIFY(!f.state->ReminderShowing);
    QTRY_VERIFY(alive.isNull());
}

void TestReminders::snooze_data() {
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QDateTime>("stored");     // NEXTDATE and NEXTTIME as the scan left them
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("choice");        // empty: none selected
    QTest::addColumn<bool>("twin");             // a second task of the same name follows
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QString>("propertiesDate");  // Form2's txtNewDate afterwards
    QTest::addColumn<QString>("propertiesTime");

    const auto at = [](int y, int m, int d, int h, int n) { return QDateTime(QDate(y, m, d), QTime(h, n)); };
    const QString untouchedDate = QStringLiteral("01/01/01");
    const QString untouchedTime = QStringLiteral("01:01 AM");

    // A once-only reminder after its run: one minute back, LASTRESULT 0.
    QTest::newRow("5 minutes at 11:58 PM")
        << "ON" << at(2026, 12, 21, 23, 57) << 0 << QDateTime(kToday, QTime(23, 58, 20)) << "opt5min" << false
        << at(2026, 12, 22, 0, 3) << -1 << untouchedDate << untouchedTime;
    QTest::newRow("5 minutes at 10:00 AM")
        << "ON" << at(2026, 12, 21, 9, 59) << 0 << QDateTime(kToday, QTime(10, 0, 10)) << "opt5min" << false
        << at(2026, 12, 21, 10, 5) << -1 << untouchedDate << untouchedTime;
    QTest::newRow("1 minute") << "ON" << at(2026, 12, 21, 10, 29) << 0 << QDateTime(kToday, QTime(10, 30, 59))
                              << "opt1min" << false << at(2026, 12, 21, 10, 31) << -1 << untouchedDate
                              << untouchedTime;
    // A recurring reminder was already moved on: the minutes land on its following date.
    QTest::newRow("30 minutes of a weekly reminder keep its date")
        << "WE" << at(2026, 12, 28, 10, 30) << -1 << QDateTime(kToday, QTime(10, 31)) << "opt30min" << false
        << at(2026, 12, 28, 11, 1) << -1 << untouchedDate << untouchedTime;
    QTest::newRow("1 hour from 11:30 PM") << "DA" << at(2026, 12, 22, 23, 30) << -1
                                          << QDateTime(kToday, QTime(23, 30, 5)) << "opt1hour" << false
                                          << at(2026, 12, 23, 0, 30) << -1 << "12/23/26" << "12:30 AM";
    QTest::newRow("1 hour from 10:00 PM") << "DA" << at(2026, 12, 22, 22, 0) << -1
                                          << QDateTime(kToday, QTime(22, 0, 5)) << "opt1hour" << false
                                          << at(2026, 12, 22, 23, 0) << -1 << "12/22/26" << "11:00 PM";
    QTest::newRow("3 hours from 9:00 PM") << "ON" << at(2026, 12, 21, 20, 59) << 0
                                          << QDateTime(kToday, QTime(21, 0, 5)) << "opt3hours" << false
                                          << at(2026, 12, 21, 23, 59) << -1 << "12/21/26" << "11:59 PM";
    QTest::newRow("3 hours from 9:00 PM of a daily one") << "DA" << at(2026, 12, 22, 21, 0) << -1
                                                         << QDateTime(kToday, QTime(21, 0, 5)) << "opt3hours"
                                                         << false << at(2026, 12, 23, 0, 0) << -1 << "12/23/26"
                                                         << "12:00 AM";
    QTest::newRow("1 day") << "ON" << at(2026, 12, 31, 8, 59) << 0 << QDateTime(QDate(2026, 12, 31), QTime(9, 0))
                           << "opt1day" << false << at(2027, 1, 1, 8, 59) << -1 << "01/01/27" << "08:59 AM";
    QTest::newRow("1 week") << "MO" << at(2027, 1, 21, 10, 30) << -1 << QDateTime(kToday, QTime(10, 30))
                            << "opt1week" << false << at(2027, 1, 28, 10, 30) << -1 << "01/28/27" << "10:30 AM";
    QTest::newRow("a month from January 31")
        << "MO" << at(2027, 1, 31, 9, 0) << -1 << QDateTime(QDate(2026, 12, 31), QTime(9, 0)) << "opt1month" << false
        << at(2027, 2, 28, 9, 0) << -1 << "02/28/27" << "09:00 AM";
    QTest::newRow("no choice selected re-arms only")
        << "ON" << at(2026, 12, 21, 10, 29) << 0 << QDateTime(kToday, QTime(10, 30, 30)) << "" << false
        << at(2026, 12, 21, 10, 29) << -1 << untouchedDate << untouchedTime;
    QTest::newRow("two tasks of one name: the first is snoozed")
        << "DA" << at(2026, 12, 22, 10, 30) << -1 << QDateTime(kToday, QTime(10, 31)) << "opt1day" << true
        << at(2026, 12, 23, 10, 30) << -1 << "12/23/26" << "10:30 AM";
}

void TestReminders::snooze() {
    QFETCH(QString, freq);
    QFETCH(QDateTime, stored);
    QFETCH(int, lastResult);
    QFETCH(QDateTime, now);
    QFETCH(QString, choice);
    QFETCH(bool, twin);
    QFETCH(QDateTime, expected);
    QFETCH(int, expectedResult);
    QFETCH(QString, propertiesDate);
    QFETCH(QString, propertiesTime);

    QList<TaskRecord> records = {reminder("Call", freq, stored.date(), stored.time(), lastResult)};
    if (twin)
        records << reminder("Call", freq, stored.date(), stored.time(), lastResult);
    ReminderFixture f(records);
    f.clock.set(now);
    // The properties dialog stands on the task.
    Form2& properties = f.windows->get<Form2>();
    properties.InitDB();
    properties.controls().txtNewDate->setText(QStringLiteral("01/01/01"));
    properties.controls().txtNewTime->setText(QStringLiteral("01:01 AM"));
    QPointer<frmReminder> reminderAlive(f.reminder());

    f.snoozeBy(choice);

    QVERIFY(f.dialogs.messages.isEmpty());
    QTRY_VERIFY(reminderAlive.isNull());
    QVERIFY(!f.snooze());
    QVERIFY(!f.state->ReminderShowing);
    auto db = Database::open(f.folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    const TaskRecord first = readTaskRecord(*cursor);
    QCOMPARE(QDateTime(first.NEXTDATE, first.NEXTTIME), expected);
    QCOMPARE(first.LASTRESULT, expectedResult);
    if (twin) {
        cursor->moveNext();
        const TaskRecord second = readTaskRecord(*cursor);
        QCOMPARE(QDateTime(second.NEXTDATE, second.NEXTTIME), stored);
        QCOMPARE(second.LASTRESULT, lastResult);
    }
    QCOMPARE(properties.controls().txtNewDate->text(), propertiesDate);
    QCOMPARE(properties.controls().txtNewTime->text(), propertiesTime);
}

void TestReminders::snoozeOfARenamedTaskClosesSilently() {
    ReminderFixture f({reminder("Call", "ON", kToday, QTime(10, 29), 0)});
    frmSnooze& s = f.openSnooze();
    {
        auto db = Database::open(f.folder.databasePath());
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        cursor->edit();
        cursor->setValue(field::TASKNAME, QStringLiteral("Call Anna"));
        cursor->update();
    }
    QPointer<frmSnooze> alive(&s);
    s.controls().opt1day->setChecked(true);
    QTest::mouseClick(s.controls().cmdOK, Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(f.reminder() && f.reminder()->isVisible());
    const TaskRecord after = storedTask(f.folder, "Call Anna");
    QCOMPARE(after.NEXTDATE, kToday);
    QCOMPARE(after.LASTRESULT, 0);
}

void TestReminders::snoozeFailureKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("next date unreadable") << "date";
    QTest::newRow("task file gone") << "file";
}

void TestReminders::snoozeFailureKeepsTheDialogOpen() {
    QFETCH(QString, fault);
    TaskRecord r = reminder("Call", "DA", QDate(), QTime(10, 30));
    ReminderFixture f({r});
    frmSnooze& s = f.openSnooze();
    if (fault == QLatin1String("file")) {
        f.state->closeCursors();
        QVERIFY(QFile::remove(f.folder.databasePath()));
    }
    s.controls().opt1day->setChecked(true);
    QTest::mouseClick(s.controls().cmdOK, Qt::LeftButton);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Error: Unable to write to the Task file."));
    QCOMPARE(f.dialogs.messages[0].flags, 0);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Tickwell"));
    QCoreApplication::processEvents();
    QVERIFY(f.snooze() && f.snooze()->isVisible());
    QVERIFY(f.reminder() && f.reminder()->isVisible());
    if (fault == QLatin1String("date"))
        QCOMPARE(storedTask(f.folder, "Call").NEXTTIME, QTime(10, 30));
}

void TestReminders::snoozeKeepsItsTaskWhenTheSelectionChanges() {
    ReminderFixture f({reminder("Call", "ON", kToday, QTime(10, 29), 0), procedure("Backup")});
    frmSnooze& s = f.openSnooze();
    // Clicking another task in the main list meanwhile changes the selection.
    f.state->SelectedTaskName = QStringLiteral("Backup");
    s.controls().opt1day->setChecked(true);
    QTest::mouseClick(s.controls().cmdOK, Qt::LeftButton);
    QCOMPARE(storedTask(f.folder, "Call").NEXTDATE, kToday.addDays(1));
    QCOMPARE(storedTask(f.folder, "Backup").NEXTDATE, kToday);
}

void TestReminders::soundPlaysOnceAsTheReminderAppears_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("played");  // relative to the program folder; empty: nothing
    QTest::newRow("a file of the folder") << "bell.wav" << "bell.wav";
    QTest::newRow("None") << "None" << "";
    QTest::newRow("None with blanks") << "  None " << "";
    QTest::newRow("empty") << "" << "";
}

void TestReminders::soundPlaysOnceAsTheReminderAppears() {
    QFETCH(QString, setting);
    QFETCH(QString, played);
    SchedulerFixture f({reminder("Call", "DA", kToday, QTime(10, 30))});
    f.state->SoundFile = setting;
    f.tick();
    QVERIFY(f.windows->isVisible<frmReminder>());
    const QStringList expected = played.isEmpty() ? QStringList() : QStringList{f.folder.path() + "/" + played};
    QCOMPARE(f.sound.played, expected);
    QCoreApplication::processEvents();
    QCOMPARE(f.sound.played, expected);
}

void TestReminders::unplayableSoundIsNotedOnce() {
    SchedulerFixture f({reminder("Call", "DA", kToday, QTime(10, 30)), reminder("Pay", "DA", kToday, QTime(10, 31))});
    const QString missing = f.folder.path() + "/missing.wav";
    f.state->SoundFile = missing;
    f.sound.failWith = QStringLiteral("the file does not exist");
    f.tick();
    // The reminder is up before the failure has even been reported.
    QVERIFY(f.windows->isVisible<frmReminder>());
    QCOMPARE(f.windows->find<frmReminder>()->controls().lblSubject->text(), QStringLiteral("Call"));
    QTRY_COMPARE(logLines(f.folder).size(), 3);
    f.at(QTime(10, 31, 2));
    f.tick();
    QCOMPARE(f.windows->find<frmReminder>()->controls().lblSubject->text(), QStringLiteral("Pay"));
    QCOMPARE(f.sound.played, (QStringList{missing, missing}));
    QTest::qWait(20);
    const QStringList lines = logLines(f.folder);
    QCOMPARE(lines.filter(QStringLiteral("Sound not played")),
             QStringList{"Sound not played: " + missing + " (the file does not exist) at 12/21/26, 10:30:05 AM"});
    QCOMPARE(lines.size(), 5);
}

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
