// Every window with the keyboard alone: Tab goes round every control that takes the focus and
// comes back where it started (no control keeps it), Shift+Tab goes round the other way, and
// Esc closes each dialog. The clock picker's face takes the focus and its hands move with the
// arrows.

#include "appfixture.h"
#include "windowtour.h"
#include "editing/clockface.h"
#include "editing/pickers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;
using tw::test::openWindow;

namespace {

QString nameOf(const QWidget* w) {
    return w ? (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
             : QStringLiteral("<nothing>");
}

// True for an unchecked button of an exclusive group that has a checked one: Tab stops at the
// checked button of a group only, the arrows move within it.
bool behindCheckedChoice(const QWidget* w) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || !button->isCheckable() || button->isChecked())
        return false;
    if (const QButtonGroup* group = button->group())
        return group->exclusive() && group->checkedButton();
    if (!button->autoExclusive())
        return false;
    for (const QAbstractButton* sibling : button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (sibling->autoExclusive() && sibling->isCheckable() && sibling->isChecked())
            return true;
    return false;
}

// The controls of `window` that Tab should reach as it stands: shown, enabled, taking the
// focus by Tab, and not the inner part of another control (a spin box's line edit, the
// calendar's buttons).
QList<QWidget*> tabStops(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || behindCheckedChoice(w))
            continue;
        bool inner = false;
        for (QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget())
            if (qobject_cast<QAbstractSpinBox*>(up) || up->inherits("QCalendarWidget") || up->inherits("QComboBox"))
                inner = true;
        if (!inner)
            stops << w;
    }
    return stops;
}

// The controls the focus visits with `key` pressed up to `limit` times, in order; stops once
// the focus is back at the first.
QList<QWidget*> walk(QWidget* window, Qt::KeyboardModifiers modifiers, int limit) {
    QList<QWidget*> visited;
    QWidget* start = window->focusWidget();
    if (!start)
        return visited;
    visited << start;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab, modifiers);
        QWidget* now = window->focusWidget();
        if (now == start)
            return visited;
        visited << now;
    }
    return visited;
}

// What is wrong with Tab and Shift+Tab in `window` as it stands: a control that keeps the
// focus, or a control never reached.
QStringList tabFaults(QWidget* window) {
    QStringList faults;
    if (!window->focusWidget())
        return {QStringLiteral("nothing has the focus")};
    const QList<QWidget*> stops = tabStops(window);
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        const QString way = modifiers == Qt::NoModifier ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
        QWidget* start = window->focusWidget();
        const int limit = static_cast<int>(stops.size()) + 3;
        const QList<QWidget*> visited = walk(window, modifiers, limit);
        if (window->focusWidget() != start) {
            QStringList path;
            for (QWidget* w : visited)
                path << nameOf(w);
            faults << way + QStringLiteral(" does not come back to ") + nameOf(start) +
                          QStringLiteral(" in %1 presses: ").arg(limit) + path.join(QStringLiteral(", "));
            window->focusWidget()->clearFocus();
            start->setFocus(Qt::OtherFocusReason);
        }
        QStringList missed;
        for (QWidget* stop : stops)
            if (!visited.contains(stop))
                missed << nameOf(stop);
        if (!missed.isEmpty())
            faults << way + QStringLiteral(" never reaches ") + missed.join(QStringLiteral(", "));
    }
    return faults;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowByKeyboard_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("escCloses");
        // Esc closes every window but the main one.
        for (const tw::test::WindowStop& stop : tw::test::everyWindowStop())
            QTest::newRow(qPrintable(stop.row)) << stop.window << stop.page << stop.more
                                                << (stop.window != QLatin1String("frmMain"));
    }
    void everyWindowByKeyboard() {
        QFETCH(QString, window);
        QFETCH(int, page);
        QFETCH(bool, more);
        QFETCH(bool, escCloses);
        AppFixture app;
        app.folder.addNamed({QStringLiteral("first"), QStringLiteral("second")});
        QVERIFY(app.start());
        QWidget* shown = openWindow(app, window, page, more);
        QVERIFY2(shown, qPrintable(window));
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
        QVERIFY2(shown->focusWidget(), "nothing takes the focus");

        QVERIFY2(shown->focusWidget(), "nothing takes the focus");
        const QStringList faults = tw::test::faultsOnEveryPage(shown, tabFaults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        if (window == QLatin1String("frmClock")) {
            auto* face = shown->findChild<ClockFace*>(QStringLiteral("picClock"));
            QVERIFY(face);
            face->setFocus(Qt::TabFocusReason);
            const QString before = face->readoutText();
            QTest::keyClick(face, Qt::Key_Up);
            QVERIFY(face->readoutText() != before);
        }

        QTest::keyClick(shown->focusWidget(), Qt::Key_Escape);
        QCOMPARE(shown->isVisible(), !escCloses);
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
