#pragma once
// Opens any one of the program's windows as a user reaches it, for the tests that look at
// every window in turn (access keys, what a screen reader reads).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tw::test {

class AppFixture;

// One way of reaching a window: the name of its row in a test's table and openWindow's
// arguments.
struct WindowStop {
    QString row;
    QString window;
    int page = 0;
    bool more = false;
};

// Every window in the states the window tests look at: the main window without and with a
// task selected, the wizard's six pages and page 3 with "Every", the properties dialog on a
// repeating and on a once-only task, the frequency dialog without and with "Every", and each
// other window once.
QList<WindowStop> everyWindowStop();

// Opens `window` (its objectName: "frmMain", "frmWizard", "Form2", "frmCal", "frmClock", ...)
// in a started `app` whose task list holds at least one task, and returns it shown; nullptr
// for an unknown name. `page` is the wizard's page (1-6; page 5 with the macro steps shown).
// `more` is the state that enables further controls: a task selected in the main window,
// "Every" checked in the wizard and the frequency dialog, a once-only task in the properties
// dialog (else a repeating one; the first task is loaded).
QWidget* openWindow(AppFixture& app, const QString& window, int page = 0, bool more = false);

// What `check` finds wrong with `window` as it stands and then on each page of its tab
// controls; a fault first found on a page is prefixed with the page's title ("Macro: ...").
QStringList faultsOnEveryPage(QWidget* window, const std::function<QStringList(QWidget*)>& check);

} // namespace tw::test
