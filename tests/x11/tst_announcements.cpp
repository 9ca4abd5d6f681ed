// What assistive technology is told as things happen, with accessibility on as under a screen
// reader (a private accessibility bus, the xcb platform): the reminder window and message boxes
// announce themselves as alerts with their text, the clock face its new time, and the focus
// lands on the main list's task and the calendar's day by their names.

#include "accessibilitybus.h"
#include "appfixture.h"
#include "xserver.h"
#include "editing/clockface.h"
#include "editing/frmClock.h"
#include "editing/pickers.h"
#include "platform/dialogs.h"
#include "reminders/frmReminder.h"
#include "reminders/frmSnooze.h"
#include "ui_frmMain.h"
#include "views/frmMain.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QListView>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace tw;
using tw::test::AppFixture;

namespace {

struct Heard {
    QAccessible::Event type;
    QObject* object;
    QAccessible::Role role;
    QString name;
    QString description;
    QString value;
};

QList<Heard>& heard() {
    static QList<Heard> list;
    return list;
}

// Stands in for the bridge to the screen reader: keeps what each event says, read at once.
void listen(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    Heard h{event->type(), event->object(), iface ? iface->role() : QAccessible::NoRole,
            iface ? iface->text(QAccessible::Name) : QString(),
            iface ? iface->text(QAccessible::Description) : QString(), QString()};
    if (event->type() == QAccessible::ValueChanged)
        h.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    heard().append(h);
}

// The first event of `type` that matches, or nothing.
std::optional<Heard> first(QAccessible::Event type, const std::function<bool(const Heard&)>& match) {
    for (const Heard& h : heard())
        if (h.type == type && match(h))
            return h;
    return std::nullopt;
}

QString summary() {
    QStringList lines;
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    for (const Heard& h : heard())
        lines << QStringLiteral("%1 %2 \"%3\"").arg(int(h.type)).arg(QString::fromLatin1(roles.valueToKey(h.role)), h.name);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class AnnouncementsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000),
                 "accessibility did not turn on over the accessibility bus");
        QAccessible::installUpdateHandler(&listen);
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }
    void init() { heard().clear(); }

    void reminderIsAnAlert() {
        AppFixture app;
        QVERIFY(app.start());
        frmReminder& reminder = app.windows->get<frmReminder>();
        reminder.showReminder(QStringLiteral("Dentist"), QStringLiteral("10:30:00 AM"), QStringLiteral("12/21/26"),
                              QStringLiteral("Bring the forms."));
        const auto alert = first(QAccessible::Alert, [&](const Heard& h) { return h.object == &reminder; });
        QVERIFY2(alert, qPrintable(summary()));
        QCOMPARE(alert->role, QAccessible::AlertMessage);
        QCOMPARE(alert->name, QStringLiteral("Reminder Message"));
        QCOMPARE(alert->description, QStringLiteral("You have a scheduled reminder message: Regarding: Dentist. "
                                                    "Date: 12/21/26. Time: 10:30:00 AM. Bring the forms."));

        // The next reminder in the same window is announced with its own text.
        heard().clear();
        reminder.showReminder(QStringLiteral("Call"), QStringLiteral("11:00:00 AM"), QStringLiteral("12/21/26"),
                              QString());
        const auto again = first(QAccessible::Alert, [&](const Heard& h) { return h.object == &reminder; });
        QVERIFY2(again, qPrintable(summary()));
        QVERIFY(again->description.contains(QLatin1String("Regarding: Call.")));
        reminder.close();
    }

    void messageBoxIsAnAlert() {
        QtDialogs dialogs;
        QWidget owner;
        owner.show();
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTimer::singleShot(50, box, [box] { static_cast<QMessageBox*>(box)->accept(); });
        });
        dialogs.messageBox(&owner, QStringLiteral("Error: Unable to write to the Task file."), MbIconExclamation);
        const auto alert = first(QAccessible::Alert, [](const Heard& h) { return h.role == QAccessible::AlertMessage; });
        QVERIFY2(alert, qPrintable(summary()));
        QCOMPARE(alert->name, QStringLiteral("Tickwell"));
        QCOMPARE(alert->description, QStringLiteral("Error: Unable to write to the Task file."));
    }

    void clockSaysItsNewTime() {
        AppFixture app;
        QVERIFY(app.start());
        app.clock.set(QDateTime(QDate(2026, 12, 21), QTime(14, 7)));
        openPicker(Picker::frmCalWiz, *app.state, &app.main(), [](const QString&) {});
        QPointer<QDialog> clock = openPickerWindow(Picker::frmCalWiz);
        QVERIFY(clock);
        auto* face = clock->findChild<ClockFace*>(QStringLiteral("picClock"));
        QTest::keyClick(face, Qt::Key_Up);
        const auto changed = first(QAccessible::ValueChanged, [face](const Heard& h) { return h.object == face; });
        QVERIFY2(changed, qPrintable(summary()));
        QCOMPARE(changed->value, QStringLiteral("3:07 PM"));
        clock->close();
    }

    // Entering the main list from the keyboard says a task even before the user picked one.
    void mainListSaysItsTaskOnEntry() {
        AppFixture app;
        app.folder.addNamed({QStringLiteral("first"), QStringLiteral("second")});
        QVERIFY(app.start());
        frmMain& main = app.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QListView* list = main.controls().dblName;
        list->setCurrentIndex(QModelIndex());
        main.controls().cmdClose->setFocus();
        heard().clear();
        list->setFocus(Qt::TabFocusReason);
        const auto focus = first(QAccessible::Focus, [](const Heard& h) { return h.role == QAccessible::ListItem; });
        QVERIFY2(focus, qPrintable(summary()));
        QCOMPARE(focus->name, QStringLiteral("first"));
        // Being read is not choosing: the commands that need a chosen task stay off.
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(!main.controls().cmdDelete->isEnabled());
    }

    // Windows made while accessibility is on read as they do when it is off.
    void rolesHoldWithAccessibilityOn() {
        AppFixture app;
        QVERIFY(app.start());
        frmSnooze& snooze = app.windows->get<frmSnooze>();
        snooze.show();
        for (QRadioButton* choice : snooze.findChildren<QRadioButton*>())
            QCOMPARE(QAccessible::queryAccessibleInterface(choice)->role(), QAccessible::RadioButton);
        snooze.close();
        openPicker(Picker::frmCalWiz, *app.state, &app.main(), [](const QString&) {});
        QPointer<QDialog> clock = openPickerWindow(Picker::frmCalWiz);
        QVERIFY(clock);
        QCOMPARE(QAccessible::queryAccessibleInterface(clock->findChild<ClockFace*>())->role(), QAccessible::Clock);
        clock->close();
    }

    void calendarSaysTheDayItMovesTo() {
        AppFixture app;
        QVERIFY(app.start());
        openPicker(Picker::frmCal, *app.state, &app.main(), [](const QString&) {});
        QPointer<QDialog> dialog = openPickerWindow(Picker::frmCal);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* days = dialog->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        days->setFocus();
        heard().clear();
        QTest::keyClick(days, Qt::Key_Right);
        const auto focus = first(QAccessible::Focus, [](const Heard& h) { return h.role == QAccessible::Cell; });
        QVERIFY2(focus, qPrintable(summary()));
        QCOMPARE(focus->name, QStringLiteral("Tuesday, December 22, 2026"));
        dialog->close();
    }
};

int main(int argc, char* argv[]) {
    std::unique_ptr<tw::test::XServer> x;
    std::unique_ptr<tw::test::AccessibilityBus> bus;
    try {
        tw::test::XServer::Options options;
        options.windowManager = true;  // activates the windows the tests focus in
        x = std::make_unique<tw::test::XServer>(options);
        bus = std::make_unique<tw::test::AccessibilityBus>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No X server or accessibility bus for the test: %s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    AnnouncementsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_announcements.moc"
