// What a screen reader reads, through Qt's accessibility interface of every window: each window
// has a window role and a name; every control that takes the focus or can be pressed has a name
// of its own (or a label tied to it), no two controls shown together share a name, images are
// named, names read no arrows made of punctuation, and every radio button sits in a named group.
// The reminder window is an alert that says its subject, date, time and message; the clock face
// is a clock whose value is its time; the calendar reads its days as full dates; the snooze
// choices are radio buttons. (What is announced as things happen: tests/x11/tst_announcements.)

#include "appfixture.h"
#include "windowtour.h"
#include "editing/Form2.h"
#include "editing/frmClock.h"
#include "editing/pickers.h"
#include "platform/dialogs.h"
#include "reminders/frmReminder.h"
#include "reminders/frmSnooze.h"
#include "ui_frmClock.h"
#include "ui_frmReminder.h"
#include "views/frmMain.h"
#include "views/frmPrepare.h"
#include "views/frmSchedule.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QFile>
#include <QRadioButton>
#include <QMessageBox>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>

#include <algorithm>

using namespace tw;
using tw::test::AppFixture;
using tw::test::openWindow;

namespace {

bool isItem(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Row:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

// Controls a user acts on: they take the focus or offer a press or a toggle.
bool isControl(QAccessibleInterface* iface) {
    if (iface->state().focusable)
        return true;
    if (QAccessibleActionInterface* actions = iface->actionInterface()) {
        const QStringList names = actions->actionNames();
        return names.contains(QAccessibleActionInterface::pressAction()) ||
               names.contains(QAccessibleActionInterface::toggleAction());
    }
    return false;
}

QString describe(QAccessibleInterface* iface) {
    QObject* o = iface->object();
    const QString name = o ? o->objectName() : QString();
    return QStringLiteral("%1 (%2, %3)")
        .arg(name.isEmpty() ? QStringLiteral("<unnamed object>") : name,
             o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("item"),
             QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role())));
}

// The name a listener hears: the control's own, else the label tied to it. A drop-down
// list's own name is its value, so it is heard by its label.
QString heardName(QAccessibleInterface* iface) {
    if (iface->role() != QAccessible::ComboBox) {
        const QString own = iface->text(QAccessible::Name).trimmed();
        if (!own.isEmpty())
            return own;
    }
    const auto labels = iface->relations(QAccessible::Label);
    if (!labels.isEmpty() && labels.first().first)
        return labels.first().first->text(QAccessible::Name).trimmed();
    return QString();
}

// A radio button's group is its container: a named group, or the window, named by its title.
bool inNamedGroup(QAccessibleInterface* iface) {
    QAccessibleInterface* up = iface->parent();
    if (!up || up->text(QAccessible::Name).trimmed().isEmpty())
        return false;
    const bool isWindow = up->object() && up->object()->isWidgetType() && static_cast<QWidget*>(up->object())->isWindow();
    return isWindow || up->role() == QAccessible::Grouping;
}

void walk(QAccessibleInterface* iface, QStringList& faults, QMap<QString, QStringList>& names) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        const QAccessible::Role role = child->role();
        // A window of its own (a picker in front of its owner) is looked at on its own.
        if (child->object() && child->object()->isWidgetType() &&
            static_cast<QWidget*>(child->object())->isWindow())
            continue;
        const QString name = heardName(child);
        if (role == QAccessible::Graphic && name.isEmpty())
            faults << describe(child) + QStringLiteral(" is an image without a name");
        if (!isItem(role) && isControl(child)) {
            if (name.isEmpty())
                faults << describe(child) + QStringLiteral(" has no name and no label");
            else
                names[name] << describe(child);
        }
        if (name.contains(QLatin1String("--")) || name.contains(QLatin1String("<-")) ||
            name.contains(QLatin1String("->")))
            faults << describe(child) + QStringLiteral(" reads \"") + name + QStringLiteral("\"");
        if (role == QAccessible::RadioButton && !inNamedGroup(child))
            faults << describe(child) + QStringLiteral(" is in no named group");
        if (!isItem(role))
            walk(child, faults, names);
    }
}

// What is wrong with `window` for a listener, as it stands.
QStringList faultsOf(QWidget* window, QAccessible::Role expectedRole) {
    QStringList faults;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    if (!root)
        return {QStringLiteral("no accessibility interface")};
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    if (root->role() != expectedRole)
        faults << QStringLiteral("window role %1, expected %2")
                      .arg(QString::fromLatin1(roles.valueToKey(root->role())),
                           QString::fromLatin1(roles.valueToKey(expectedRole)));
    if (root->text(QAccessible::Name).trimmed().isEmpty())
        faults << QStringLiteral("the window has no name");
    QMap<QString, QStringList> names;
    walk(root, faults, names);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.value().size() > 1)
            faults << QStringLiteral("\"%1\" names %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
    return faults;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // The windows' images come from the program's resources, as in the program.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void everyControlNamed_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("more");
        QTest::addColumn<int>("role");
        // The main window is a frame, the reminder an alert, every other window a dialog.
        for (const tw::test::WindowStop& stop : tw::test::everyWindowStop()) {
            const QAccessible::Role role = stop.window == QLatin1String("frmMain")       ? QAccessible::Window
                                           : stop.window == QLatin1String("frmReminder") ? QAccessible::AlertMessage
                                                                                          : QAccessible::Dialog;
            QTest::newRow(qPrintable(stop.row)) << stop.window << stop.page << stop.more << int(role);
        }
    }
    void everyControlNamed() {
        QFETCH(QString, window);
        QFETCH(int, page);
        QFETCH(bool, more);
        QFETCH(int, role);
        AppFixture app;
        app.folder.addNamed({QStringLiteral("first"), QStringLiteral("second")});
        QVERIFY(app.start());
        QWidget* shown = openWindow(app, window, page, more);
        QVERIFY2(shown, qPrintable(window));
        const auto check = [role](QWidget* w) { return faultsOf(w, static_cast<QAccessible::Role>(role)); };
        const QStringList faults = tw::test::faultsOnEveryPage(shown, check);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The progress window of the start-up, the help window (a window holding the document's
    // text) and a message box.
    void otherWindowsNamed() {
        AppFixture app;
        QVERIFY(app.start());
        frmMain& main = app.main();
        main.show();

        frmPrepare prepare(*app.state, *app.windows);
        prepare.open();
        QStringList faults = faultsOf(&prepare, QAccessible::Dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("frmPrepare: ") + faults.join(QLatin1Char('\n'))));

        const QString document = app.folder.path() + QStringLiteral("/help.html");
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body><h1>Help</h1><p>Text.</p></body></html>");
        file.close();
        app.help.showContents(document, &main);
        QVERIFY(app.help.window());
        faults = faultsOf(app.help.window()->window(), QAccessible::Window);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("help: ") + faults.join(QLatin1Char('\n'))));
        QCOMPARE(QAccessible::queryAccessibleInterface(app.help.window()->window())->text(QAccessible::Name),
                 QStringLiteral("Tickwell Help"));
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(app.help.window())->textInterface();
        QVERIFY(text);
        QVERIFY(text->text(0, text->characterCount()).contains(QLatin1String("Text.")));

        QtDialogs dialogs;
        QStringList boxFaults{QStringLiteral("no message box")};
        QString description;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxFaults = faultsOf(box, QAccessible::AlertMessage);
            description = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
            box->accept();
        });
        dialogs.messageBox(&main, QStringLiteral("Error: Unable to write to the Task file."), MbIconExclamation);
        QVERIFY2(boxFaults.isEmpty(), qPrintable(boxFaults.join(QLatin1Char('\n'))));
        QCOMPARE(description, QStringLiteral("Error: Unable to write to the Task file."));
    }

    // The reminder window is an alert: a screen reader reads its title and its description,
    // which says the subject, date, time and message; each value is tied to its label.
    void reminderAnnounced() {
        AppFixture app;
        QVERIFY(app.start());
        frmReminder& reminder = app.windows->get<frmReminder>();
        reminder.showReminder(QStringLiteral("Dentist"), QStringLiteral("10:30:00 AM"), QStringLiteral("12/21/26"),
                              QStringLiteral("Bring the forms."));
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&reminder);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Reminder Message"));
        QCOMPARE(alert->text(QAccessible::Description),
                 QStringLiteral("You have a scheduled reminder message: Regarding: Dentist. Date: 12/21/26. "
                                "Time: 10:30:00 AM. Bring the forms."));

        const auto labelOf = [](QWidget* value) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(value);
            const auto labels = iface->relations(QAccessible::Label);
            return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
        };
        Ui::frmReminder& ui = reminder.controls();
        QCOMPARE(labelOf(ui.lblSubject), QStringLiteral("Regarding:"));
        QCOMPARE(labelOf(ui.lblDate), QStringLiteral("Date:"));
        QCOMPARE(labelOf(ui.lblTime), QStringLiteral("Time:"));
        QCOMPARE(heardName(QAccessible::queryAccessibleInterface(ui.txtDetail)), QStringLiteral("Reminder message"));

        // A second reminder in the same window says its own text; no message, no message read.
        reminder.showReminder(QStringLiteral("Call"), QStringLiteral("11:00:00 AM"), QStringLiteral("12/22/26"),
                              QString());
        QCOMPARE(alert->text(QAccessible::Description),
                 QStringLiteral("You have a scheduled reminder message: Regarding: Call. Date: 12/22/26. "
                                "Time: 11:00:00 AM."));
    }

    // The snooze choices read as radio buttons with their checked state, and pressing one
    // from assistive technology chooses it alone.
    void snoozeChoicesAreRadioButtons() {
        AppFixture app;
        QVERIFY(app.start());
        frmSnooze& snooze = app.windows->get<frmSnooze>();
        snooze.show();
        const QList<QRadioButton*> choices = snooze.findChildren<QRadioButton*>();
        QCOMPARE(choices.size(), 8);
        for (QRadioButton* choice : choices) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(choice);
            QCOMPARE(iface->role(), QAccessible::RadioButton);
            QCOMPARE(iface->text(QAccessible::Name), choice->text());
            QVERIFY(iface->state().checkable);
            QVERIFY(!iface->state().checked);
        }
        QRadioButton* hour = snooze.findChild<QRadioButton*>(QStringLiteral("opt1hour"));
        QRadioButton* day = snooze.findChild<QRadioButton*>(QStringLiteral("opt1day"));
        QAccessible::queryAccessibleInterface(hour)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QVERIFY(hour->isChecked());
        QVERIFY(QAccessible::queryAccessibleInterface(hour)->state().checked);
        QAccessible::queryAccessibleInterface(day)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QVERIFY(day->isChecked());
        QVERIFY(!hour->isChecked());
    }

    // The clock face is a focusable clock whose value is its time.
    void clockExposesItsTime() {
        AppFixture app;
        QVERIFY(app.start());
        app.clock.set(QDateTime(QDate(2026, 12, 21), QTime(14, 7)));
        openPicker(Picker::frmCalWiz, *app.state, &app.main(), [](const QString&) {});
        auto* clock = qobject_cast<frmClock*>(openPickerWindow(Picker::frmCalWiz));
        QVERIFY(clock);
        QWidget* face = clock->controls().picClock;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(face);
        QCOMPARE(iface->role(), QAccessible::Clock);
        QVERIFY(iface->state().focusable);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("2:07 PM"));
        QCOMPARE(clock->focusWidget(), face);
        QTest::keyClick(face, Qt::Key_Right);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("2:08 PM"));
        delete clock;
    }

    // The calendar's arrow buttons say which month they go to, and follow the month shown;
    // its days read as full dates.
    void calendarReadsFullDates() {
        AppFixture app;
        QVERIFY(app.start());
        openPicker(Picker::frmCal, *app.state, &app.main(), [](const QString&) {});
        QDialog* dialog = openPickerWindow(Picker::frmCal);
        QVERIFY(dialog);
        auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("Mh3dCalendar1"));
        const auto nameOf = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
        QCOMPARE(nameOf(calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_prevmonth"))),
                 QStringLiteral("Previous month, November 2026"));
        QCOMPARE(nameOf(calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth"))),
                 QStringLiteral("Next month, January 2027"));
        auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QCOMPARE(nameOf(days), QStringLiteral("Days of December 2026"));

        // Days read as full dates, also those of the weeks' ends in the months around; the
        // weekday titles by their full names.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(days);
        QAccessibleTableInterface* grid = table->tableInterface();
        QVERIFY(grid);
        QStringList heard;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column)
                heard << grid->cellAt(row, column)->text(QAccessible::Name);
        QCOMPARE(heard.size(), 7 * 7);
        QCOMPARE(heard.first(), QStringLiteral("Monday"));
        QCOMPARE(heard.at(6), QStringLiteral("Sunday"));
        for (const char* date : {"Monday, November 30, 2026", "Tuesday, December 1, 2026", "Monday, December 21, 2026",
                                 "Thursday, December 31, 2026", "Friday, January 1, 2027", "Sunday, January 10, 2027"})
            QVERIFY2(heard.contains(QLatin1String(date)), qPrintable(heard.join(QLatin1Char('|'))));

        // The current day is the focused cell, at the child number the view reports for it.
        const auto currentDay = [&] {
            QAccessibleInterface* cell = table->focusChild();
            return cell ? cell->text(QAccessible::Name) : QString();
        };
        QCOMPARE(currentDay(), QStringLiteral("Monday, December 21, 2026"));
        QTest::keyClick(days, Qt::Key_Right);
        QCOMPARE(currentDay(), QStringLiteral("Tuesday, December 22, 2026"));
        const QModelIndex current = days->currentIndex();
        QCOMPARE(table->child((current.row() + 1) * (grid->columnCount() + 1) + current.column() + 1), table->focusChild());
        QCOMPARE(table->indexOfChild(table->focusChild()),
                 (current.row() + 1) * (grid->columnCount() + 1) + current.column() + 1);
        QTest::keyClick(days, Qt::Key_PageDown);
        QCOMPARE(currentDay(), QStringLiteral("Friday, January 22, 2027"));
        QCOMPARE(nameOf(calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth"))),
                 QStringLiteral("Next month, February 2027"));
        dialog->close();
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
