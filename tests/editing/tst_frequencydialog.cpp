// The frequency dialog, opened from the reminder setup: its opening state, the "Every" toggle
// with its focus moves, the refused empty interval, OK handing the choice to the setup and
// keeping it, and Cancel discarding it.

#include "appfixture.h"
#include "editing/frmFreq.h"
#include "reminders/frmReminderSetup.h"
#include "ui_frmFreq.h"
#include "ui_frmReminderSetup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;

namespace {

// Opened brings a test to its starting point: the application is started, the setup shown without
// blocking, and the dialog opened through the setup's own button. The accessors look the windows
// up on each call instead of keeping pointers, so they stay usable after a test has closed the
// dialog and opened it again.
struct Opened {
    Opened() {
        // qFatal ends the whole run here, so that no test goes on with an application that did not
        // start.
        if (!app.start())
            qFatal("start-up failed");
        setup().showModeless();
        openFreq();
    }
    frmReminderSetup& setup() { return app.windows->get<frmReminderSetup>(); }
    Ui::frmReminderSetup& s() { return setup().controls(); }
    // The result of find is dereferenced directly, so the dialog must already exist; the
    // constructor sees to that by calling openFreq.
    frmFreq& freq() { return *app.windows->find<frmFreq>(); }
    Ui::frmFreq& f() { return freq().controls(); }

    // "Set &Frequency" in the setup; the dialog comes up active.
    void openFreq() {
        QTest::mouseClick(s().Command1, Qt::LeftButton);
        QVERIFY(app.windows->isVisible<frmFreq>());
        // A widget reports hasFocus only while its window is active, so the focus checks in the
        // tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&freq()));
    }
    void click(QAbstractButton* button) {
        // A check box or radio button reacts only on its indicator and label, not on the empty
        // space to the right. A click in the middle of a wide one could miss, so this one lands 6
        // pixels from the left edge at half height, which also hits a push button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Replaces the whole interval by way of key presses. An empty string types nothing and so
    // leaves the field blank, shown as "___"; "15" gives "15_".
    void typeInterval(const QString& digits) {
        f().txtInterval->setFocus();
        f().txtInterval->selectAll();
        QTest::keyClick(f().txtInterval, Qt::Key_Delete);
        // The field keeps its three places even when blank, and typing starts at the cursor, so
        // the cursor has to go back to the first place.
        f().txtInterval->home(false);
        QTest::keyClicks(f().txtInterval, digits);
    }
    // optOnce is left out on purpose, because it is enabled exactly when these ten are not.
    QList<QRadioButton*> periods() {
        return {f().optMinutes, f().optHourly,    f().optDaily,  f().optWeekly,   f().optBiWeekly,
                f().optMonthly, f().optQuarterly, f().optYearly, f().optWeekdays, f().optWeekends};
    }
    // Once selected and enabled, Every clear, the ten period options and the frame disabled.
    void verifyOnce() {
        QVERIFY(!f().chkEvery->isChecked());
        QVERIFY(f().optOnce->isChecked());
        QVERIFY(f().optOnce->isEnabled());
        QVERIFY(!f().Frame5->isEnabled());
        // The options are checked one by one, with the object name as the message, so that a
        // failure tells which of the ten is wrong.
        for (QRadioButton* option : periods()) {
            QVERIFY2(!option->isEnabled(), qPrintable(option->objectName()));
            QVERIFY2(!option->isChecked(), qPrintable(option->objectName()));
        }
    }

    // Each Opened owns its application, so no choice made in one test reaches the next.
    AppFixture app;
};

} // namespace

// Qt Test runs the private slots one by one and calls a slot ending in _data first to fill the
// rows for the slot of the same name. The tests build their own Opened and do not depend on their
// order.
class TestFrequencyDialog : public QObject {
    Q_OBJECT
private slots:
    void opensCentredWithOnceAndOne();
    void everySelectsMinutesWithFocusInInterval();
    void periodClickMovesFocusToInterval();
    void clearingEveryAfterWeeks();
    void emptyIntervalRefused();
    void okHandsChoiceToSetup_data();
    void okHandsChoiceToSetup();
    void okHidesAndKeepsChoice();
    void cancelDiscards_data();
    void cancelDiscards();
};

void TestFrequencyDialog::opensCentredWithOnceAndOne() {
    Opened o;
    QCOMPARE(o.freq().windowTitle(), QStringLiteral("Frequency"));
    QVERIFY(!o.freq().isModal());
    // displayText includes the blanks of the input mask, which text() would drop, so "1__" checks
    // both the digit and the three places.
    QCOMPARE(o.f().txtInterval->displayText(), QStringLiteral("1__"));
    o.verifyOnce();
    const QRect screen = o.freq().screen()->geometry();
    const QRect frame = o.freq().frameGeometry();
    // Halving an odd difference can round either way, hence the tolerance of one pixel: a 401 wide
    // frame on a 1920 wide screen leaves 1519, and 759 or 760 are both accepted.
    QVERIFY(qAbs(frame.left() - (screen.width() - frame.width()) / 2) <= 1);
    QVERIFY(qAbs(frame.top() - (screen.height() - frame.height()) / 2) <= 1);
}

void TestFrequencyDialog::everySelectsMinutesWithFocusInInterval() {
    Opened o;
    o.click(o.f().chkEvery);
    QVERIFY(o.f().chkEvery->isChecked());
    QVERIFY(o.f().optMinutes->isChecked());
    QVERIFY(!o.f().optOnce->isChecked());
    QVERIFY(!o.f().optOnce->isEnabled());
    QVERIFY(o.f().Frame5->isEnabled());
    for (QRadioButton* option : o.periods())
        QVERIFY2(option->isEnabled(), qPrintable(option->objectName()));
    QVERIFY(o.f().txtInterval->hasFocus());
    QCOMPARE(o.f().txtInterval->displayText(), QStringLiteral("1__"));

    // By keyboard: Space on the check box does the same.
    Opened k;
    // k is a second application with its own windows while o still exists. Its dialog became the
    // active one on opening, so the focus check below applies to it.
    k.f().chkEvery->setFocus();
    QTest::keyClick(k.f().chkEvery, Qt::Key_Space);
    QVERIFY(k.f().optMinutes->isChecked());
    QVERIFY(k.f().txtInterval->hasFocus());
}

void TestFrequencyDialog::periodClickMovesFocusToInterval() {
    Opened o;
    o.click(o.f().chkEvery);
    // Checking Every has already put the focus in the interval. It is moved away first, or the
    // check after the click would pass even if the click did nothing to the focus.
    o.f().cmdOK->setFocus();
    o.click(o.f().optQuarterly);
    QVERIFY(o.f().optQuarterly->isChecked());
    QVERIFY(o.f().txtInterval->hasFocus());
    // The access key of a period option works too.
    o.f().cmdOK->setFocus();
    // Alt+Y goes to the window and not to a single widget, so the option is reached through the
    // window's shortcut handling.
    QTest::keyClick(o.freq().windowHandle(), Qt::Key_Y, Qt::AltModifier);
    QTRY_VERIFY(o.f().optYearly->isChecked());  // a mnemonic clicks after a short animation
    QTRY_VERIFY(o.f().txtInterval->hasFocus());
}

void TestFrequencyDialog::clearingEveryAfterWeeks() {
    Opened o;
    o.click(o.f().chkEvery);
    // Weekly replaces the Minutes that Every selects, so clearing the box has to undo a choice of
    // the user's and not just the default.
    o.click(o.f().optWeekly);
    QVERIFY(o.f().optWeekly->isChecked());
    o.click(o.f().chkEvery);
    o.verifyOnce();
    // Clearing Every sends the focus to OK, where checking it sends the focus to the interval.
    QVERIFY(o.f().cmdOK->hasFocus());
}

void TestFrequencyDialog::emptyIntervalRefused() {
    Opened o;
    o.click(o.f().chkEvery);
    o.typeInterval(QString());
    QCOMPARE(o.f().txtInterval->displayText(), QStringLiteral("___"));
    // The focus leaves the field first, so that finding it there afterwards shows that the refusal
    // put it back.
    o.f().cmdOK->setFocus();
    o.click(o.f().cmdOK);
    QCOMPARE(o.app.dialogs.messages.size(), 1);
    QCOMPARE(o.app.dialogs.messages[0].text, QStringLiteral("Please enter an interval for this reminder."));
    QCOMPARE(o.app.dialogs.messages[0].flags, 0);
    QCOMPARE(o.app.dialogs.messages[0].title, QStringLiteral("Tickwell"));
    QVERIFY(o.freq().isVisible());
    QVERIFY(o.f().txtInterval->hasFocus());
    QVERIFY(o.f().optMinutes->isChecked());
    // The setup is untouched.
    QCOMPARE(o.s().lblFreq->text(), QStringLiteral("Once"));
    QCOMPARE(o.s().txtInterval->displayText(), QStringLiteral("1__"));

    // With a number it goes through; 0 is a number.
    o.typeInterval(QStringLiteral("0"));
    o.click(o.f().cmdOK);
    // The count is still the one from the refused attempt, so the second OK raised no message.
    QCOMPARE(o.app.dialogs.messages.size(), 1);
    QVERIFY(!o.freq().isVisible());
    QCOMPARE(o.s().lblFreq->text(), QStringLiteral("Minutes"));
    QCOMPARE(o.s().txtInterval->displayText(), QStringLiteral("0__"));
}

void TestFrequencyDialog::okHandsChoiceToSetup_data() {
    QTest::addColumn<QString>("option");  // empty: leave Every clear
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    // Read as: check Every, click optYearly, type 2 and press Enter; the setup must then show
    // "Yearly" and "2__".
    QTest::newRow("years 2") << "optYearly" << "2" << "Yearly" << "2__";
    QTest::newRow("minutes 15") << "optMinutes" << "15" << "Minutes" << "15_";
    QTest::newRow("hours") << "optHourly" << "3" << "Hourly" << "3__";
    QTest::newRow("days") << "optDaily" << "1" << "Daily" << "1__";
    QTest::newRow("weeks") << "optWeekly" << "1" << "Weekly" << "1__";
    QTest::newRow("weekdays") << "optWeekdays" << "1" << "Weekdays" << "1__";
    QTest::newRow("weekends") << "optWeekends" << "1" << "Weekends" << "1__";
    QTest::newRow("bi-weeks") << "optBiWeekly" << "1" << "Bi-Weekly" << "1__";
    QTest::newRow("months") << "optMonthly" << "6" << "Monthly" << "6__";
    QTest::newRow("quarters") << "optQuarterly" << "1" << "Quarterly" << "1__";
    QTest::newRow("once") << "" << "1" << "Once" << "1__";
    // An empty interval is refused only while Every is checked. With Once it goes through, and the
    // setup's field becomes blank as well.
    QTest::newRow("once, interval emptied") << "" << "" << "Once" << "___";
}

void TestFrequencyDialog::okHandsChoiceToSetup() {
    QFETCH(QString, option);
    QFETCH(QString, interval);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    Opened o;
    if (!option.isEmpty()) {
        o.click(o.f().chkEvery);
        // The name in the row must match the object name exactly: findChild returns null for an
        // unknown one, and click reads the button's height.
        o.click(o.freq().findChild<QRadioButton*>(option));
    }
    o.typeInterval(interval);
    QTest::keyClick(o.f().txtInterval, Qt::Key_Return);  // Enter presses OK
    QVERIFY(o.app.dialogs.messages.isEmpty());
    QVERIFY(!o.freq().isVisible());
    QCOMPARE(o.s().lblFreq->text(), caption);
    QCOMPARE(o.s().txtInterval->displayText(), shown);
}

void TestFrequencyDialog::okHidesAndKeepsChoice() {
    Opened o;
    // QPointer becomes null when its object is destroyed, so it can tell a hidden dialog from a
    // deleted one.
    QPointer<frmFreq> first = &o.freq();
    o.click(o.f().chkEvery);
    o.click(o.f().optYearly);
    o.typeInterval(QStringLiteral("2"));
    o.click(o.f().cmdOK);
    QVERIFY(!first->isVisible());
    // Deferred deletions normally wait for the event loop. Running them now makes a deleteLater
    // take effect before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first);  // hidden, not closed

    o.openFreq();
    // The same object comes back, still holding Yearly and 2: opening it after OK does not reset
    // the controls.
    QCOMPARE(&o.freq(), first.data());
    QVERIFY(o.f().chkEvery->isChecked());
    QVERIFY(o.f().optYearly->isChecked());
    QCOMPARE(o.f().txtInterval->displayText(), QStringLiteral("2__"));
}

void TestFrequencyDialog::cancelDiscards_data() {
    QTest::addColumn<int>("how");  // 0 Cancel button, 1 Esc, 2 the title bar's close
    QTest::newRow("cancel") << 0;
    QTest::newRow("esc") << 1;
    QTest::newRow("title bar") << 2;
}

void TestFrequencyDialog::cancelDiscards() {
    QFETCH(int, how);
    Opened o;
    // A confirmed choice first, then changes that are cancelled: both are gone.
    o.click(o.f().chkEvery);
    o.click(o.f().optMonthly);
    o.typeInterval(QStringLiteral("3"));
    o.click(o.f().cmdOK);
    o.openFreq();
    o.click(o.f().optWeekly);
    o.typeInterval(QStringLiteral("9"));
    // The dialog is moved off centre so that the last check proves that reopening centres it
    // again.
    o.freq().move(0, 0);
    if (how == 0)
        o.click(o.f().cmdCancel);
    else if (how == 1)
        QTest::keyClick(o.f().txtInterval, Qt::Key_Escape);
    else
        o.freq().close();
    QVERIFY(!o.freq().isVisible());
    // What the setup showed from the earlier OK stays; Cancel writes nothing.
    QCOMPARE(o.s().lblFreq->text(), QStringLiteral("Monthly"));
    QCOMPARE(o.s().txtInterval->displayText(), QStringLiteral("3__"));

    o.openFreq();
    o.verifyOnce();
    // The interval returns to the opening 1, neither to the confirmed 3 nor to the cancelled 9.
    QCOMPARE(o.f().txtInterval->displayText(), QStringLiteral("1__"));
    // Monthly and Weekly stand before Once in the list, so either would be found first if it were
    // still selected. Getting "ON" shows that both are gone.
    QCOMPARE(o.freq().firstSelectedCode({FreqOption::Monthly, FreqOption::Weekly, FreqOption::Once}),
             QStringLiteral("ON"));
    const QRect screen = o.freq().screen()->geometry();
    QVERIFY(qAbs(o.freq().frameGeometry().left() - (screen.width() - o.freq().frameGeometry().width()) / 2) <= 1);
}

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestFrequencyDialog)
#include "tst_frequencydialog.moc"
