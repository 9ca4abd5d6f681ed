// Access keys of every window, page by page and in the states that enable other controls: a
// label with an access key focuses a box of its own page, no menu repeats a key, and no two
// controls usable together share one beyond the keys their captions share as they are given.
// A shared key still reaches each of its controls: each press moves the focus to the next.

#include "appfixture.h"
#include "windowtour.h"
#include "editing/Form2.h"
#include "editing/frmWizard.h"
#include "ui_Form2.h"
#include "ui_frmMain.h"
#include "ui_frmWizard.h"
#include "views/frmMain.h"
#include "views/frmSchedule.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QtTest>

#include <algorithm>

using namespace tw;
using tw::test::AppFixture;
using tw::test::openWindow;

namespace {

// The access key of a caption ("Cale&ndar" gives N), or none.
QString accessKey(const QString& caption) {
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? QString() : key.toString(QKeySequence::PortableText);
}

QString describe(const QObject* o, const QString& caption) {
    return QStringLiteral("%1 \"%2\"").arg(o->objectName(), caption);
}

// What is wrong with the access keys of `window` as it stands: keys shared among the controls
// it shows enabled (a disabled control's key is off), labels whose key has no box of their own
// page, and keys repeated within a menu.
QStringList accessKeyFaults(QWidget* window) {
    QMap<QString, QStringList> owners;  // key -> the controls whose captions carry it
    QStringList faults;
    auto visible = [window](const QWidget* w) { return w->window() == window && w->isVisibleTo(window); };
    auto shown = [visible](const QWidget* w) { return visible(w) && w->isEnabled(); };
    auto note = [&owners](const QString& caption, const QString& who) {
        const QString key = accessKey(caption);
        if (!key.isEmpty())
            owners[key] << who;
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (shown(b))
            note(b->text(), describe(b, b->text()));
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (shown(g))
            note(g->title(), describe(g, g->title()));
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!visible(l) || accessKey(l->text()).isEmpty())
            continue;
        if (l->isEnabled())
            note(l->text(), describe(l, l->text()));
        QWidget* buddy = l->buddy();
        if (!buddy)
            faults << describe(l, l->text()) + QStringLiteral(" has no box to focus");
        else if (!visible(buddy) || buddy->focusPolicy() == Qt::NoFocus)
            faults << describe(l, l->text()) + QStringLiteral(" focuses ") + buddy->objectName() +
                          QStringLiteral(", which cannot take the focus here");
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        if (shown(bar))
            for (int i = 0; i < bar->count(); ++i)
                note(bar->tabText(i), describe(bar, bar->tabText(i)));
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        if (!shown(bar))
            continue;
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->isEnabled())
                note(a->text(), describe(a->menu() ? static_cast<QObject*>(a->menu()) : a, a->text()));
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            faults << it.key() + QStringLiteral(" is shared by ") + it.value().join(QStringLiteral(", "));
    // Each menu is a scope of its own.
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        QMap<QString, QStringList> items;
        for (QAction* a : menu->actions()) {
            const QString key = accessKey(a->text());
            if (!a->isSeparator() && !key.isEmpty())
                items[key] << describe(a, a->text());
        }
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            if (it.value().size() > 1)
                faults << menu->objectName() + QStringLiteral(": ") + it.key() + QStringLiteral(" is shared by ") +
                              it.value().join(QStringLiteral(", "));
    }
    return faults;
}

} // namespace

class AccessKeyTest : public QObject {
    Q_OBJECT
private slots:
    void noSharedOrDeadAccessKeys_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("page");
        // With a task selected (main window), "Every" checked (wizard, frequency dialog), or a
        // once-only task (properties).
        QTest::addColumn<bool>("more");
        // Keys that two captions of the window carry as they are given ("Cale&ndar" beside
        // "&New..."); any other shared key is a fault.
        QTest::addColumn<QStringList>("given");
        const QMap<QString, QStringList> given{
            {QStringLiteral("frmMain"), {"Alt+N"}},
            {QStringLiteral("frmMain, a task selected"), {"Alt+N"}},
            {QStringLiteral("frmWizard page 2"), {"Alt+B"}},
            {QStringLiteral("frmWizard page 3, Every"), {"Alt+B", "Alt+N"}},
            {QStringLiteral("Form2"), {"Alt+N", "Alt+H", "Alt+Y"}},
            {QStringLiteral("Form2, Once"), {"Alt+N", "Alt+O"}},
            {QStringLiteral("frmFreq"), {"Alt+O"}}};
        for (const tw::test::WindowStop& stop : tw::test::everyWindowStop())
            QTest::newRow(qPrintable(stop.row)) << stop.window << stop.page << stop.more << given.value(stop.row);
    }
    void noSharedOrDeadAccessKeys() {
        QFETCH(QString, window);
        QFETCH(int, page);
        QFETCH(bool, more);
        QFETCH(QStringList, given);
        AppFixture app;
        app.folder.addNamed({QStringLiteral("first"), QStringLiteral("second")});
        QVERIFY(app.start());
        if (window == QLatin1String("Form2") || window == QLatin1String("frmMain"))
            QCOMPARE(app.main().controls().dblName->model()->index(0, 0).data().toString(), QStringLiteral("first"));
        QWidget* shown = openWindow(app, window, page, more);
        if (window == QLatin1String("frmMain"))
            QCOMPARE(app.main().controls().cmdDelete->isEnabled(), more);
        else if (window == QLatin1String("Form2"))
            QCOMPARE(app.windows->get<Form2>().controls().optOnce->isEnabled(), more);
        else if (window == QLatin1String("frmWizard"))
            QCOMPARE(app.windows->get<frmWizard>().WizardPage(), page);
        QVERIFY2(shown, qPrintable(window));
        QStringList faults = tw::test::faultsOnEveryPage(shown, accessKeyFaults);
        // The given list is exact: each of its keys is shared here.
        for (const QString& key : given)
            QVERIFY2(std::any_of(faults.cbegin(), faults.cend(),
                                 [&key](const QString& f) { return f.contains(key + QStringLiteral(" is shared by ")); }),
                     qPrintable(key + QStringLiteral(" is not shared")));
        faults.removeIf([&given](const QString& fault) {
            for (const QString& key : given)
                if (fault.contains(key + QStringLiteral(" is shared by ")))
                    return true;
            return false;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // "&New..." and "Cale&ndar" share Alt+N: each press moves the focus to the next of the two
    // and presses neither, so both stay reachable from the keyboard.
    void sharedKeyReachesEachControlInTurn() {
        AppFixture app;
        app.folder.addNamed({QStringLiteral("first")});
        QVERIFY(app.start());
        frmMain& main = app.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QSet<QString> reached;
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(&main, Qt::Key_N, Qt::AltModifier);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            reached << focus->objectName();
        }
        QCOMPARE(reached, (QSet<QString>{QStringLiteral("cmdAdd"), QStringLiteral("cmdCalendar")}));
        QVERIFY(!app.windows->find<frmSchedule>() || !app.windows->find<frmSchedule>()->isVisible());
        QCOMPARE(main.controls().mnuNew->isVisible(), false);
    }
};

QTEST_MAIN(AccessKeyTest)
#include "tst_accesskeys.moc"
