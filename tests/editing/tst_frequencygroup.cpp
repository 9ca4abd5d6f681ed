// The frequency group: the "Every" rules, the opening state, codes, selection by code and in a
// caller's order, the interval digits and the focus signals.

#include "editing/frequencygroup.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

using namespace tw;

// The test data columns keep their values as QVariant, which needs the enum known as a metatype.
// The macro must stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(tw::FreqOption)

namespace {

// The controls as the windows lay them out: optOnce beside the frame, the ten period options
// inside it.
struct Owner {
    // Without withFrame the frame and its buttons are still built, but the frame has no object
    // name, so a lookup by name fails for that one control only.
    explicit Owner(bool withFrame = true) {
        // Adding a control to the layout makes it a child of widget, or of the frame for the inner
        // ones, so they are all deleted with widget.
        auto* layout = new QVBoxLayout(&widget);
        // The object name is set before the control goes into the layout, and the control is
        // handed back so that both fit in one call.
        auto add = [](QWidget* w, const char* name) { w->setObjectName(QLatin1String(name)); return w; };
        layout->addWidget(add(new QCheckBox(QStringLiteral("Every")), "chkEvery"));
        layout->addWidget(add(new QLineEdit, "txtInterval"));
        layout->addWidget(add(new QRadioButton(QStringLiteral("&Once")), "optOnce"));
        auto* frame = new QFrame;
        if (withFrame)
            frame->setObjectName(QStringLiteral("Frame5"));
        auto* inner = new QVBoxLayout(frame);
        // The buttons come from kAllOptions and objectNameOf, so they follow the group's own list.
        // Once is skipped because it already sits outside the frame.
        for (FreqOption option : FrequencyGroup::kAllOptions)
            if (option != FreqOption::Once)
                inner->addWidget(add(new QRadioButton(FrequencyGroup::objectNameOf(option)),
                                     FrequencyGroup::objectNameOf(option).toLatin1().constData()));
        layout->addWidget(frame);
    }
    // findChild searches all levels, so this also reaches the buttons inside the frame; it returns
    // null when no child has that name and type.
    template <class T = QRadioButton> T* get(const QString& name) { return widget.findChild<T*>(name); }
    QRadioButton* opt(FreqOption option) { return get(FrequencyGroup::objectNameOf(option)); }
    QCheckBox* every() { return get<QCheckBox>(QStringLiteral("chkEvery")); }
    QLineEdit* interval() { return get<QLineEdit>(QStringLiteral("txtInterval")); }
    // Found by type and not by name, since the frame may have been left unnamed; it is the only
    // QFrame built here.
    QWidget* frame() { return widget.findChild<QFrame*>(); }

    // Returns all checked options instead of the first. Qt makes radio buttons exclusive only
    // among those with the same parent, and optOnce has a different parent from the other ten, so
    // a list is needed to show that exactly one is on.
    QList<FreqOption> selected() {
        QList<FreqOption> on;
        for (FreqOption option : FrequencyGroup::kAllOptions)
            if (opt(option)->isChecked())
                on << option;
        return on;
    }
    // Once enabled, the period options and the frame disabled, or the reverse.
    void verifyEnabling(bool every) {
        // Once runs opposite to the box: enabled while Every is clear, disabled while it is
        // checked.
        QCOMPARE(opt(FreqOption::Once)->isEnabled(), !every);
        QCOMPARE(frame()->isEnabled(), every);
        for (FreqOption option : FrequencyGroup::kAllOptions)
            if (option != FreqOption::Once)
                QVERIFY2(opt(option)->isEnabled() == every, qPrintable(FrequencyGroup::objectNameOf(option)));
    }

    // The group works on this widget's children, so each test declares its Owner before the group;
    // locals are destroyed in reverse order, and the group goes first.
    QWidget widget;
};

} // namespace

// The widgets are never shown here, so moves of the focus are checked through the signals that ask
// for them and not through hasFocus.
class TestFrequencyGroup : public QObject {
    Q_OBJECT
private slots:
    void openingState();
    void everyRules_data();
    void everyRules();
    void codes_data();
    void codes();
    void selectCode_data();
    void selectCode();
    void firstSelectedInCallersOrder();
    void intervalDigits_data();
    void intervalDigits();
    void userActionsAskForFocus();
    void codeChangesAskForNothing();
    void missingControlIsNamed();
};

void TestFrequencyGroup::openingState() {
    Owner owner;
    // Every control starts away from its opening state, so reset has to change the box, the option
    // and the interval for the checks to pass.
    owner.every()->setChecked(true);
    owner.opt(FreqOption::Yearly)->setChecked(true);
    owner.interval()->setText(QStringLiteral("42"));
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    group.reset();
    QVERIFY(!owner.every()->isChecked());
    QCOMPARE(owner.selected(), QList<FreqOption>{FreqOption::Once});
    // Owner creates a plain QLineEdit without a mask, so the two blanks show that the group has
    // set one.
    QCOMPARE(owner.interval()->displayText(), QStringLiteral("1__"));
    QCOMPARE(group.intervalValue(), std::optional<int>(1));
    owner.verifyEnabling(false);

    // A fresh set of controls, never touched: reset still disables the period options.
    Owner fresh;
    FrequencyGroup freshGroup(&fresh.widget, QStringLiteral("Frame5"));
    // The box is already clear here, and a check box emits toggled only when its state changes.
    // Disabling the period options can therefore not be left to that signal alone.
    freshGroup.reset();
    QCOMPARE(fresh.selected(), QList<FreqOption>{FreqOption::Once});
    fresh.verifyEnabling(false);
}

void TestFrequencyGroup::everyRules_data() {
    // before is the option selected by code, every the state the box should have after the click,
    // and after the one option that must then be selected.
    QTest::addColumn<FreqOption>("before");
    QTest::addColumn<bool>("every");
    QTest::addColumn<FreqOption>("after");
    // Once leaves the box clear, the click checks it, and Minutes becomes the selection.
    QTest::newRow("checked from once") << FreqOption::Once << true << FreqOption::Minutes;
    QTest::newRow("cleared after weeks") << FreqOption::Weekly << false << FreqOption::Once;
    QTest::newRow("cleared after years") << FreqOption::Yearly << false << FreqOption::Once;
    QTest::newRow("cleared after minutes") << FreqOption::Minutes << false << FreqOption::Once;
}

void TestFrequencyGroup::everyRules() {
    QFETCH(FreqOption, before);
    QFETCH(bool, every);
    QFETCH(FreqOption, after);
    Owner owner;
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    group.reset();
    // select also brings the box in line with the option. For Weekly it is checked, so the click
    // below clears it and the selection falls back to Once.
    group.select(before);
    // The user's click on the box, not the code path.
    if (owner.every()->isChecked() != every)
        QTest::mouseClick(owner.every(), Qt::LeftButton, {}, QPoint(5, owner.every()->height() / 2));
    QCOMPARE(owner.every()->isChecked(), every);
    QCOMPARE(owner.selected(), QList<FreqOption>{after});
    owner.verifyEnabling(every);
}

void TestFrequencyGroup::codes_data() {
    QTest::addColumn<FreqOption>("option");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("once") << FreqOption::Once << "ON" << "optOnce";
    QTest::newRow("minutes") << FreqOption::Minutes << "MN" << "optMinutes";
    QTest::newRow("hours") << FreqOption::Hourly << "HO" << "optHourly";
    QTest::newRow("days") << FreqOption::Daily << "DA" << "optDaily";
    // WE, WD and WK are easily mixed up: WE is Weekly, WD is Weekdays and WK is Weekends.
    QTest::newRow("weeks") << FreqOption::Weekly << "WE" << "optWeekly";
    QTest::newRow("weekdays") << FreqOption::Weekdays << "WD" << "optWeekdays";
    QTest::newRow("weekends") << FreqOption::Weekends << "WK" << "optWeekends";
    QTest::newRow("bi-weeks") << FreqOption::BiWeekly << "BI" << "optBiWeekly";
    QTest::newRow("months") << FreqOption::Monthly << "MO" << "optMonthly";
    QTest::newRow("quarters") << FreqOption::Quarterly << "QU" << "optQuarterly";
    QTest::newRow("years") << FreqOption::Yearly << "YE" << "optYearly";
}

void TestFrequencyGroup::codes() {
    QFETCH(FreqOption, option);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(FrequencyGroup::code(option), code);
    // Checked in both directions, so each code must lead back to the very option it came from.
    QCOMPARE(FrequencyGroup::optionOf(code), std::optional<FreqOption>(option));
    QCOMPARE(FrequencyGroup::objectNameOf(option), name);
}

void TestFrequencyGroup::selectCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("every");
    QTest::addColumn<FreqOption>("selected");
    QTest::newRow("ON") << "ON" << true << false << FreqOption::Once;
    QTest::newRow("WE is weekly") << "WE" << true << true << FreqOption::Weekly;
    QTest::newRow("WK is weekends") << "WK" << true << true << FreqOption::Weekends;
    QTest::newRow("YE") << "YE" << true << true << FreqOption::Yearly;
    QTest::newRow("MN") << "MN" << true << true << FreqOption::Minutes;
    // An unknown code makes selectCode return false but still changes the controls: Quarterly,
    // selected before the call, gives way to Minutes with Every checked.
    QTest::newRow("unknown keeps minutes") << "XX" << false << true << FreqOption::Minutes;
    // Codes are compared with regard to case, so "we" does not select Weekly.
    QTest::newRow("lower case is unknown") << "we" << false << true << FreqOption::Minutes;
}

void TestFrequencyGroup::selectCode() {
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(bool, every);
    QFETCH(FreqOption, selected);
    Owner owner;
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    group.reset();
    group.select(FreqOption::Quarterly);  // a previous task's choice must not linger
    QCOMPARE(group.selectCode(code), known);
    QCOMPARE(owner.every()->isChecked(), every);
    QCOMPARE(owner.selected(), QList<FreqOption>{selected});
    owner.verifyEnabling(every);
}

void TestFrequencyGroup::firstSelectedInCallersOrder() {
    Owner owner;
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    group.reset();
    group.select(FreqOption::Weekends);
    // Once comes first in the list but is not selected, so the search goes on to Weekends and
    // gives its code.
    QCOMPARE(group.firstSelectedCode({FreqOption::Once, FreqOption::Weekends, FreqOption::Weekdays}),
             QStringLiteral("WK"));
    QCOMPARE(group.firstSelected({FreqOption::Weekly, FreqOption::Weekends}), std::optional(FreqOption::Weekends));
    // Not among the choices tested: nothing.
    QCOMPARE(group.firstSelectedCode({FreqOption::Once, FreqOption::Weekly}), QString());
    // With no options to test there is no result, whatever is selected.
    QCOMPARE(group.firstSelected({}), std::nullopt);
}

void TestFrequencyGroup::intervalDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("value");  // -1: no value
    QTest::newRow("one") << "1" << "1" << 1;
    QTest::newRow("three digits") << "365" << "365" << 365;
    // The digits stay as typed while the value is a number, so "007" gives 7.
    QTest::newRow("leading zeros") << "007" << "007" << 7;
    QTest::newRow("zero") << "0" << "0" << 0;
    // Empty means no value at all, which is different from the 0 in the row above.
    QTest::newRow("empty") << "" << "" << -1;
    QTest::newRow("letters refused") << "ab" << "" << -1;
    // The mask has three places, so the 4 has nowhere to go and 123 remains.
    QTest::newRow("fourth digit refused") << "1234" << "123" << 123;
}

void TestFrequencyGroup::intervalDigits() {
    QFETCH(QString, typed);
    QFETCH(QString, digits);
    QFETCH(int, value);
    Owner owner;
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    group.reset();
    owner.interval()->selectAll();
    QTest::keyClick(owner.interval(), Qt::Key_Delete);
    // Deleting leaves the mask's blanks in place, so the cursor is set to the first one before
    // typing.
    owner.interval()->setCursorPosition(0);
    QTest::keyClicks(owner.interval(), typed);
    QCOMPARE(group.intervalDigits(), digits);
    // The marker for no value is negative because 0 is a valid interval.
    QCOMPARE(group.intervalValue(), value < 0 ? std::nullopt : std::optional<int>(value));
}

void TestFrequencyGroup::userActionsAskForFocus() {
    Owner owner;
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    group.reset();
    // The spies are created after reset, so the counts below come from the clicks alone.
    QSignalSpy toInterval(&group, &FrequencyGroup::intervalFocusWanted);
    QSignalSpy cleared(&group, &FrequencyGroup::everyCleared);

    // click() acts like the user and emits clicked, which setChecked does not; that makes it fit
    // for testing the requests for focus.
    owner.every()->click();
    QCOMPARE(toInterval.count(), 1);
    QCOMPARE(cleared.count(), 0);

    owner.opt(FreqOption::Weekly)->click();
    QCOMPARE(toInterval.count(), 2);
    QCOMPARE(owner.selected(), QList<FreqOption>{FreqOption::Weekly});

    owner.every()->click();
    QCOMPARE(cleared.count(), 1);
    // Clearing the box selects Once by code, and that must not count as a click on an option: the
    // count stays at 2.
    QCOMPARE(toInterval.count(), 2);
    QCOMPARE(owner.selected(), QList<FreqOption>{FreqOption::Once});
}

void TestFrequencyGroup::codeChangesAskForNothing() {
    Owner owner;
    FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
    // Here the spies come before reset, so that a signal sent during reset would be counted too.
    QSignalSpy toInterval(&group, &FrequencyGroup::intervalFocusWanted);
    QSignalSpy cleared(&group, &FrequencyGroup::everyCleared);
    group.reset();
    // The calls take Every on, off and on again, so both directions of the box are covered without
    // a user action.
    group.selectCode(QStringLiteral("MO"));
    group.setEvery(false);
    group.select(FreqOption::Daily);
    QCOMPARE(toInterval.count(), 0);
    QCOMPARE(cleared.count(), 0);
}

void TestFrequencyGroup::missingControlIsNamed() {
    Owner owner(/*withFrame=*/false);
    try {
        FrequencyGroup group(&owner.widget, QStringLiteral("Frame5"));
        // Reached only if the constructor did not throw; it keeps the test from passing when
        // nothing was reported.
        QFAIL("bound without its frame");
    } catch (const std::logic_error& error) {
        // The message must contain the object name, so that the control that could not be found
        // can be told from the error alone.
        QVERIFY(QString::fromLatin1(error.what()).contains(QStringLiteral("Frame5")));
    }
}

// QTEST_MAIN supplies main with the application object that has to exist before any widget is
// created.
QTEST_MAIN(TestFrequencyGroup)
#include "tst_frequencygroup.moc"
