// The date and time pickers: opening on today and now, what OK, a double click, Enter,
// Cancel and Esc hand to the owner, bringing an open picker forward, owners that went away,
// and the clock face's mouse rules and drawing.

#include "appfixture.h"
#include "editing/clockface.h"
#include "editing/frmCal.h"
#include "editing/frmClock.h"
#include "editing/pickers.h"
#include "store/textforms.h"
#include "ui_frmCal.h"
#include "ui_frmClock.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <optional>

using namespace tw;
using tw::test::AppFixture;

Q_DECLARE_METATYPE(tw::Picker)

namespace {

// An owner window with the entry box the picker writes into.
struct Owner {
    Owner() : window(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit(QStringLiteral("03/15/25"), window.get());
        layout->addWidget(field);
        window->show();
    }
    std::function<void(const QString&)> writer() {
        return [this](const QString& text) {
            field->setText(text);
            written << text;
        };
    }
    std::unique_ptr<QWidget> window;
    QPointer<QLineEdit> field;
    QStringList written;
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QWidget* focusOf(QDialog* dialog) { return dialog->focusWidget() ? dialog->focusWidget() : dialog; }

QTableView* dayTable(QCalendarWidget* calendar) { return calendar->findChild<QTableView*>(); }

// The centre of the calendar's cell showing `day` of the month shown.
QPoint dayCell(QCalendarWidget* calendar, int day) {
    QTableView* view = dayTable(calendar);
    QAbstractItemModel* model = view->model();
    for (int row = 1; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (index.data().toInt() == day)
                return view->visualRect(index).center();
        }
    return QPoint(-1, -1);
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A press at `from`, a move with the button held to `to` when it differs, a release at `to`.
void pressMoveRelease(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to) {
    sendMouse(widget, QEvent::MouseButtonPress, from, button, button);
    if (to != from)
        sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, button);
    sendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// The colour of the clock image at (x, y) of the surface.
QColor faceColorAt(const ClockFace* face, int x, int y) {
    const qreal ratio = face->image().devicePixelRatio();
    return face->image().toImage().pixelColor(qRound(x * ratio), qRound(y * ratio));
}

frmClock* openClock(AppFixture& app, Owner& owner, const QTime& now) {
    app.clock.set(QDateTime(QDate(2026, 12, 21), now));
    openPicker(Picker::Form3, *app.state, owner.window.get(), owner.writer());
    return qobject_cast<frmClock*>(openPickerWindow(Picker::Form3));
}

} // namespace

class PickersTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        for (Picker which : {Picker::frmCal, Picker::frmCal4Prop, Picker::frmCal4Rem, Picker::frmCalWiz,
                             Picker::Form3, Picker::frmRemClock})
            if (QDialog* open = openPickerWindow(which))
                open->close();
        flushDeletes();
    }

    void pickerWindows_data() {
        QTest::addColumn<Picker>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("wizard calendar") << Picker::frmCal << "frmCal" << "Set Date";
        QTest::newRow("properties calendar") << Picker::frmCal4Prop << "frmCal4Prop" << "Set Date";
        QTest::newRow("reminder calendar") << Picker::frmCal4Rem << "frmCal4Rem" << "Set Date";
        QTest::newRow("wizard clock") << Picker::frmCalWiz << "frmCalWiz" << "Set Time";
        QTest::newRow("properties clock") << Picker::Form3 << "Form3" << "Set Time";
        QTest::newRow("reminder clock") << Picker::frmRemClock << "frmRemClock" << "Set Time";
    }
    // Each picker is its own window with its name and caption and the buttons it offers.
    void pickerWindows() {
        QFETCH(Picker, which);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        AppFixture app;
        Owner owner;
        openPicker(which, *app.state, owner.window.get(), owner.writer());
        QDialog* dialog = openPickerWindow(which);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), name);
        QCOMPARE(dialog->windowTitle(), caption);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        auto* ok = dialog->findChild<QPushButton*>("cmdOK");
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QVERIFY(ok->isDefault());
        QCOMPARE(dialog->findChild<QPushButton*>("cmdCancel")->text(), QStringLiteral("&Cancel"));
        if (caption == QLatin1String("Set Date")) {
            QVERIFY(dialog->findChild<QCalendarWidget*>("Mh3dCalendar1"));
            QCOMPARE(dialog->findChild<QPushButton*>("cmdToday")->text(), QStringLiteral("&Today"));
        } else {
            QStringList hints;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                hints << label->text();
            hints.sort();
            QCOMPARE(hints, QStringList({"Left Mouse Button: Change Minute", "Right Mouse Button: Change Hour"}));
        }
        // The other pickers stay closed.
        for (Picker other : {Picker::frmCal, Picker::frmCal4Prop, Picker::frmCal4Rem, Picker::frmCalWiz,
                             Picker::Form3, Picker::frmRemClock})
            if (other != which)
                QVERIFY(!openPickerWindow(other));
    }

    // The calendar opens on today, whatever month the owner's box holds; Today after browsing
    // to another year comes back to today, and Text1 follows the selection throughout.
    void calendarOpensOnTodayAndTodayReturns() {
        AppFixture app;
        Owner owner;
        openPicker(Picker::frmCal4Prop, *app.state, owner.window.get(), owner.writer());
        auto* calendar = qobject_cast<frmCal*>(openPickerWindow(Picker::frmCal4Prop));
        QVERIFY(calendar);
        Ui::frmCal& ui = calendar->controls();
        QCOMPARE(ui.Mh3dCalendar1->selectedDate(), QDate(2026, 12, 21));
        QCOMPARE(ui.Mh3dCalendar1->monthShown(), 12);
        QCOMPARE(ui.Mh3dCalendar1->yearShown(), 2026);
        QCOMPARE(ui.Text1->text(), QStringLiteral("12/21/26"));

        ui.Mh3dCalendar1->setCurrentPage(2031, 5);
        QTest::mouseClick(dayTable(ui.Mh3dCalendar1)->viewport(), Qt::LeftButton, {}, dayCell(ui.Mh3dCalendar1, 10));
        QCOMPARE(ui.Mh3dCalendar1->selectedDate(), QDate(2031, 5, 10));
        QCOMPARE(ui.Text1->text(), QStringLiteral("05/10/31"));

        QTest::mouseClick(ui.cmdToday, Qt::LeftButton);
        QCOMPARE(ui.Mh3dCalendar1->selectedDate(), QDate(2026, 12, 21));
        QCOMPARE(ui.Mh3dCalendar1->monthShown(), 12);
        QCOMPARE(ui.Mh3dCalendar1->yearShown(), 2026);
        QCOMPARE(ui.Text1->text(), QStringLiteral("12/21/26"));
        QVERIFY(owner.written.isEmpty());
        QCOMPARE(owner.field->text(), QStringLiteral("03/15/25"));
    }

    void closing_data() {
        QTest::addColumn<Picker>("which");
        QTest::addColumn<bool>("change");  // the next day, or 20 past the hour, before closing
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");  // empty: nothing written

        QTest::newRow("calendar OK untouched") << Picker::frmCal << false << "ok" << "12/21/26";
        QTest::newRow("calendar OK") << Picker::frmCal << true << "ok" << "12/22/26";
        QTest::newRow("calendar double click") << Picker::frmCal << false << "double click" << "12/22/26";
        QTest::newRow("calendar Enter") << Picker::frmCal << true << "enter" << "12/22/26";
        QTest::newRow("calendar Cancel") << Picker::frmCal << true << "cancel" << "";
        QTest::newRow("calendar Esc") << Picker::frmCal << true << "escape" << "";
        QTest::newRow("clock OK untouched") << Picker::frmCalWiz << false << "ok" << "10:30 AM";
        QTest::newRow("clock OK") << Picker::frmCalWiz << true << "ok" << "10:20 AM";
        QTest::newRow("clock Enter") << Picker::frmCalWiz << true << "enter" << "10:20 AM";
        QTest::newRow("clock Cancel") << Picker::frmCalWiz << true << "cancel" << "";
        QTest::newRow("clock Esc") << Picker::frmCalWiz << true << "escape" << "";
    }
    // OK, a double click on a day and Enter write the choice into the owner and close the
    // picker; Cancel and Esc close it and write nothing.
    void closing() {
        QFETCH(Picker, which);
        QFETCH(bool, change);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        AppFixture app;
        Owner owner;
        openPicker(which, *app.state, owner.window.get(), owner.writer());
        QPointer<QDialog> dialog = openPickerWindow(which);
        QVERIFY(dialog);
        QCalendarWidget* calendar = dialog->findChild<QCalendarWidget*>("Mh3dCalendar1");
        if (change && calendar) {
            QTest::keyClick(dayTable(calendar), Qt::Key_Right);
            QCOMPARE(dialog->findChild<QLineEdit*>("Text1")->text(), QStringLiteral("12/22/26"));
        } else if (change) {
            auto* face = dialog->findChild<ClockFace*>("picClock");
            const QPoint fourOClock(face->state().CenterX + 30, face->state().CenterY + 17);
            pressMoveRelease(face, Qt::LeftButton, fourOClock, fourOClock);
        }

        if (action == QLatin1String("ok")) {
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        } else if (action == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        } else if (action == QLatin1String("double click")) {
            // What the window system delivers for a double click: press, release, double click, release.
            QWidget* days = dayTable(calendar)->viewport();
            const QPoint cell = dayCell(calendar, 22);
            sendMouse(days, QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
            sendMouse(days, QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);
            sendMouse(days, QEvent::MouseButtonDblClick, cell, Qt::LeftButton, Qt::LeftButton);
            sendMouse(days, QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);
        } else {
            QTest::keyClick(focusOf(dialog), action == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
        }
        if (expected.isEmpty()) {
            QVERIFY(owner.written.isEmpty());
            QCOMPARE(owner.field->text(), QStringLiteral("03/15/25"));
        } else {
            QCOMPARE(owner.written, QStringList({expected}));
        }
        QVERIFY(!openPickerWindow(which));
        flushDeletes();
        QVERIFY(dialog.isNull());
    }

    void clockKeyboard_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("written");  // by Enter, which follows the keys
        using K = QList<int>;
        QTest::newRow("Right: a minute on") << QTime(14, 7) << K{Qt::Key_Right} << "02:08 PM";
        QTest::newRow("Left past the hour's start") << QTime(14, 7) << K(8, Qt::Key_Left) << "02:59 PM";
        QTest::newRow("Right past the hour's end") << QTime(14, 59) << K{Qt::Key_Right} << "02:00 PM";
        QTest::newRow("Up: an hour on") << QTime(14, 7) << K{Qt::Key_Up} << "03:07 PM";
        QTest::newRow("Up to 12 keeps the half") << QTime(11, 30) << K{Qt::Key_Up} << "12:30 AM";
        QTest::newRow("Down from 12") << QTime(12, 15) << K{Qt::Key_Down} << "11:15 PM";
        QTest::newRow("A: am") << QTime(14, 7) << K{Qt::Key_A} << "02:07 AM";
        QTest::newRow("P: pm") << QTime(2, 7) << K{Qt::Key_P} << "02:07 PM";
        QTest::newRow("A twice changes nothing more") << QTime(2, 7) << K{Qt::Key_A, Qt::Key_A} << "02:07 AM";
        QTest::newRow("hour and minute") << QTime(9, 0) << K{Qt::Key_Down, Qt::Key_Left, Qt::Key_Left}
                                          << "08:58 AM";
    }
    // The clock opens with the focus on its face; the arrows move the hands as the mouse does
    // (the minute wraps within its hour, the hour keeps its half), A and P choose the half,
    // the readout follows, and Enter writes the time.
    void clockKeyboard() {
        QFETCH(QTime, now);
        QFETCH(QList<int>, keys);
        QFETCH(QString, written);
        AppFixture app;
        Owner owner;
        QPointer<frmClock> clock = openClock(app, owner, now);
        QVERIFY(clock);
        auto* face = clock->findChild<ClockFace*>("picClock");
        QCOMPARE(clock->focusWidget(), face);
        for (int key : keys)
            QTest::keyClick(face, static_cast<Qt::Key>(key));
        const QTime shown = QTime::fromString(written, QStringLiteral("hh:mm AP"));
        QCOMPARE(face->readoutText(), textforms::timeReadout(shown));
        QTest::keyClick(face, Qt::Key_Return);
        QCOMPARE(owner.written, QStringList({written}));
        QVERIFY(!openPickerWindow(Picker::Form3));
    }

    // Esc on the face cancels: nothing is written, whatever the keys moved.
    void clockKeyboardEscape() {
        AppFixture app;
        Owner owner;
        QPointer<frmClock> clock = openClock(app, owner, QTime(14, 7));
        QVERIFY(clock);
        auto* face = clock->findChild<ClockFace*>("picClock");
        QTest::keyClick(face, Qt::Key_Up);
        QTest::keyClick(face, Qt::Key_Escape);
        QVERIFY(owner.written.isEmpty());
        QVERIFY(!openPickerWindow(Picker::Form3));
    }

    // Opening an open picker brings the same window forward: no second one, and the choice
    // made in it stays. Once closed, the next open starts afresh on today.
    void openingAgainBringsForward() {
        AppFixture app;
        Owner owner;
        openPicker(Picker::frmCal4Rem, *app.state, owner.window.get(), owner.writer());
        QDialog* first = openPickerWindow(Picker::frmCal4Rem);
        auto* calendar = first->findChild<QCalendarWidget*>("Mh3dCalendar1");
        calendar->setSelectedDate(QDate(2027, 2, 3));

        openPicker(Picker::frmCal4Rem, *app.state, owner.window.get(), owner.writer());
        QCOMPARE(openPickerWindow(Picker::frmCal4Rem), first);
        QCOMPARE(owner.window->findChildren<QDialog*>("frmCal4Rem").size(), 1);
        QCOMPARE(calendar->selectedDate(), QDate(2027, 2, 3));

        openPicker(Picker::frmRemClock, *app.state, owner.window.get(), owner.writer());
        QVERIFY(openPickerWindow(Picker::frmRemClock));
        QCOMPARE(openPickerWindow(Picker::frmCal4Rem), first);

        QTest::mouseClick(first->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        QCOMPARE(owner.written, QStringList({"02/03/27"}));
        flushDeletes();
        openPicker(Picker::frmCal4Rem, *app.state, owner.window.get(), owner.writer());
        QDialog* second = openPickerWindow(Picker::frmCal4Rem);
        QVERIFY(second);
        QCOMPARE(second->findChild<QCalendarWidget*>("Mh3dCalendar1")->selectedDate(), QDate(2026, 12, 21));
    }

    void ownerClosed_data() {
        QTest::addColumn<Picker>("which");
        QTest::addColumn<QString>("how");
        for (const auto& [which, kind] : {std::pair{Picker::frmCal4Prop, "calendar"}, std::pair{Picker::Form3, "clock"}}) {
            for (const char* how : {"window hidden", "box destroyed", "window destroyed"})
                QTest::addRow("%s, %s", kind, how) << which << QString::fromLatin1(how);
        }
    }
    // A picker whose owner was hidden or destroyed writes nothing on OK; one whose owner's
    // window was destroyed is gone with it.
    void ownerClosed() {
        QFETCH(Picker, which);
        QFETCH(QString, how);
        AppFixture app;
        Owner owner;
        QStringList written;
        QLineEdit* box = owner.field;
        openPicker(which, *app.state, box, [&written](const QString& text) { written << text; });
        QPointer<QDialog> dialog = openPickerWindow(which);
        QVERIFY(dialog);
        if (how == QLatin1String("window hidden")) {
            owner.window->hide();
        } else if (how == QLatin1String("box destroyed")) {
            delete box;
        } else {
            owner.window.reset();
            flushDeletes();
            QVERIFY(dialog.isNull());
            QVERIFY(!openPickerWindow(which));
            return;
        }
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        QVERIFY(written.isEmpty());
        QVERIFY(!openPickerWindow(which));
    }

    void clockMouse_data() {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("button");  // 1 left, 2 right
        QTest::addColumn<QString>("from");  // where the press is: "dial", "am", "pm", "bar", "left edge"
        QTest::addColumn<QPoint>("fromOffset");
        QTest::addColumn<QPoint>("toOffset");  // from the dial's centre; the release point
        QTest::addColumn<QString>("time");      // Time after the release
        QTest::addColumn<QString>("readout");
        QTest::addColumn<bool>("pm");  // the PM button is the selected one
        QTest::addColumn<QString>("written");

        const QTime t1407(14, 7);
        const QPoint none;
        QTest::newRow("opened at 14:07") << t1407 << 0 << "dial" << none << none << "02:07 pm" << "2:07  pm" << true
                                         << "02:07 PM";
        QTest::newRow("left at 6 o'clock") << t1407 << 1 << "dial" << QPoint(0, 30) << QPoint(0, 30) << "02:30 pm"
                                           << "2:30  pm" << true << "02:30 PM";
        QTest::newRow("left at 9 o'clock") << t1407 << 1 << "dial" << QPoint(-30, 0) << QPoint(-30, 0)
                                           << "02:45 pm" << "2:45  pm" << true << "02:45 PM";
        QTest::newRow("left at 12 o'clock") << t1407 << 1 << "dial" << QPoint(0, -30) << QPoint(0, -30)
                                            << "02:00 pm" << "2:00  pm" << true << "02:00 PM";
        QTest::newRow("left at 91 degrees: 60 is 0") << t1407 << 1 << "dial" << QPoint(-1, -57) << QPoint(-1, -57)
                                                     << "02:00 pm" << "2:00  pm" << true << "02:00 PM";
        QTest::newRow("left at 75 degrees: half a minute to even") << t1407 << 1 << "dial" << QPoint(10, -37)
                                                                   << QPoint(10, -37) << "02:02 pm" << "2:02  pm"
                                                                   << true << "02:02 PM";
        QTest::newRow("left drag from 6 to 9 o'clock") << t1407 << 1 << "dial" << QPoint(0, 30) << QPoint(-30, 0)
                                                       << "02:45 pm" << "2:45  pm" << true << "02:45 PM";
        QTest::newRow("right clockwise of 12") << t1407 << 2 << "dial" << QPoint(3, -40) << QPoint(3, -40)
                                               << "00:07 p" << "12:07  pm" << true << "12:07 PM";
        QTest::newRow("right anticlockwise of 12") << t1407 << 2 << "dial" << QPoint(-3, -40) << QPoint(-3, -40)
                                                   << "11:07 p" << "11:07  pm" << true << "11:07 PM";
        QTest::newRow("right at 6 o'clock, morning") << QTime(9, 41) << 2 << "dial" << QPoint(0, 30) << QPoint(0, 30)
                                                     << "06:41 a" << "6:41  am" << false << "06:41 AM";
        QTest::newRow("am at 2:07 pm") << t1407 << 1 << "am" << none << none << "2:07  am" << "2:07  am" << false
                                       << "02:07 AM";
        QTest::newRow("am again at 2:07 am") << QTime(2, 7) << 1 << "am" << none << none << "2:07  am" << "2:07  am"
                                             << false << "02:07 AM";
        QTest::newRow("pm at 10:30 am") << QTime(10, 30) << 1 << "pm" << none << none << "10:30 pm" << "10:30  pm"
                                        << true << "10:30 PM";
        QTest::newRow("am at noon is midnight") << QTime(12, 30) << 1 << "am" << none << none << "12:30 am"
                                                << "12:30  am" << false << "12:30 AM";
        QTest::newRow("bar click") << t1407 << 1 << "bar" << none << none << "02:07 pm" << "2:07  pm" << true
                                   << "02:07 PM";
        QTest::newRow("drag from the bar onto the dial") << t1407 << 1 << "bar" << none << QPoint(0, 30)
                                                         << "02:07 pm" << "2:07  pm" << true << "02:07 PM";
        QTest::newRow("drag from the face's edge onto the dial") << t1407 << 2 << "left edge" << none
                                                                 << QPoint(0, 30) << "02:07 pm" << "2:07  pm"
                                                                 << true << "02:07 PM";
    }
    // The clock face's geometry and mouse rules, driven through the surface's mouse events.
    void clockMouse() {
        QFETCH(QTime, start);
        QFETCH(int, button);
        QFETCH(QString, from);
        QFETCH(QPoint, fromOffset);
        QFETCH(QPoint, toOffset);
        QFETCH(QString, time);
        QFETCH(QString, readout);
        QFETCH(bool, pm);
        QFETCH(QString, written);
        AppFixture app;
        Owner owner;
        frmClock* clock = openClock(app, owner, start);
        QVERIFY(clock);
        ClockFace* face = clock->controls().picClock;
        const ClockState& s = face->state();
        // The dial of the 180 x 200 surface: centre (90, 110), dots at radius 65.
        QCOMPARE(QPoint(s.CenterX, s.CenterY), QPoint(90, 110));
        QCOMPARE(s.Radius, 65);
        const QPoint centre(s.CenterX, s.CenterY);
        const int w = face->width();
        QPoint press = centre + fromOffset;
        if (from == QLatin1String("am"))
            press = QPoint(20, s.BarHeight + 12);
        else if (from == QLatin1String("pm"))
            press = QPoint(w - 24, s.BarHeight + 12);
        else if (from == QLatin1String("bar"))
            press = QPoint(w / 2, s.BarHeight / 2);
        else if (from == QLatin1String("left edge"))
            press = QPoint(1, s.CenterY);
        const QPoint release = toOffset.isNull() ? press : centre + toOffset;

        if (button != 0) {
            const Qt::MouseButton qtButton = button == 1 ? Qt::LeftButton : Qt::RightButton;
            sendMouse(face, QEvent::MouseButtonPress, press, qtButton, qtButton);
            QCOMPARE(s.Dragging, from == QLatin1String("dial"));
            if (release != press)
                sendMouse(face, QEvent::MouseMove, release, Qt::NoButton, qtButton);
            sendMouse(face, QEvent::MouseButtonRelease, release, qtButton, Qt::NoButton);
            QVERIFY(!s.Dragging);
        }
        QCOMPARE(s.Time, time);
        // PickedTime follows every change of Time; untouched it keeps its opening form.
        const bool untouched = time == textforms::timeHhNnLowerAmPm(start);
        QCOMPARE(clock->PickedTime(), untouched ? textforms::timeHhNnLetter(start) : time);
        QCOMPARE(face->readoutText(), readout);
        const QColor selected = paletteColor(s.MarkColor);
        const QColor unselected = paletteColor(s.FaceColor);
        QCOMPARE(faceColorAt(face, 6, s.BarHeight + 6), pm ? unselected : selected);
        QCOMPARE(faceColorAt(face, w - s.ButtonWidth - 2, s.BarHeight + 6), pm ? selected : unselected);

        QTest::mouseClick(clock->controls().cmdOK, Qt::LeftButton);
        QCOMPARE(owner.written, QStringList({written}));
    }

    // The click that ends a press on the dial leaves no drag behind: a later press on the
    // bar, dragged onto the dial, still changes nothing.
    void clickOnDialLeavesNoDrag() {
        AppFixture app;
        Owner owner;
        frmClock* clock = openClock(app, owner, QTime(14, 7));
        ClockFace* face = clock->controls().picClock;
        const QPoint centre(face->state().CenterX, face->state().CenterY);
        pressMoveRelease(face, Qt::LeftButton, centre + QPoint(0, 30), centre + QPoint(0, 30));
        QCOMPARE(face->state().Time, QStringLiteral("02:30 pm"));
        QVERIFY(!face->state().Dragging);
        pressMoveRelease(face, Qt::LeftButton, QPoint(face->width() / 2, 8), centre + QPoint(-30, 0));
        QCOMPARE(face->state().Time, QStringLiteral("02:30 pm"));
    }

    // After the hands and the "am"/"pm" buttons move, the face looks exactly as one freshly
    // drawn at the new time: no tip of an old hand, letter of an old readout or button frame
    // stays behind.
    void redrawnFaceMatchesFreshFace() {
        AppFixture app;
        Owner owner;
        frmClock* moved = openClock(app, owner, QTime(10, 7));
        ClockFace* face = moved->controls().picClock;
        const QPoint centre(face->state().CenterX, face->state().CenterY);
        pressMoveRelease(face, Qt::LeftButton, centre + QPoint(0, 30), centre + QPoint(-40, -20));  // :50
        pressMoveRelease(face, Qt::RightButton, centre + QPoint(30, 30), centre + QPoint(30, 30));    // 4
        pressMoveRelease(face, Qt::LeftButton, QPoint(face->width() - 24, 32), QPoint(face->width() - 24, 32));
        QCOMPARE(face->state().Time, QStringLiteral("4:50  pm"));
        const QImage redrawn = face->image().toImage();
        moved->close();
        flushDeletes();

        frmClock* fresh = openClock(app, owner, QTime(16, 50));
        QCOMPARE(fresh->controls().picClock->image().toImage(), redrawn);
    }
};

QTEST_MAIN(PickersTest)
#include "tst_pickers.moc"
