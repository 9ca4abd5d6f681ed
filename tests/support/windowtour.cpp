#include "windowtour.h"

#include "appfixture.h"
#include "editing/Form2.h"
#include "editing/frmFreq.h"
#include "editing/frmMacro.h"
#include "editing/frmMacroHelp.h"
#include "editing/frmWizard.h"
#include "editing/pickers.h"
#include "reminders/frmReminder.h"
#include "reminders/frmReminderSetup.h"
#include "reminders/frmSnooze.h"
#include "views/frmNotify.h"
#include "ui_Form2.h"
#include "ui_frmMain.h"
#include "ui_frmWizard.h"
#include "views/frmAbout.h"
#include "views/frmMain.h"
#include "views/frmSchedule.h"

#include <QAbstractButton>
#include <QListView>
#include <QTabWidget>
#include <QtTest>

namespace tw::test {

namespace {

QWidget* openMain(frmMain& main, bool more) {
    QListView* list = main.controls().dblName;
    if (more)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    return &main;
}

QWidget* openWizard(AppFixture& app, frmMain& main, int page, bool more) {
    main.controls().mnuNewTask->trigger();
    frmWizard* wizard = app.windows->find<frmWizard>();
    if (!wizard)
        return nullptr;
    wizard->controls().txtName->setText(QStringLiteral("n"));
    wizard->controls().txtCommand->setText(QStringLiteral("/bin/true"));
    if (more)
        wizard->controls().chkEvery->click();
    while (wizard->WizardPage() < page)
        wizard->controls().cmdNext->click();
    if (wizard->WizardPage() != page)
        return nullptr;
    if (page == 5)
        wizard->controls().cmdMacro->click();  // shows the steps, Clear and Help
    return wizard;
}

QWidget* openProperties(AppFixture& app, frmMain& main, bool more) {
    // The first task of the list: repeating, or with `more` once-only, whose Once choice is
    // enabled.
    QListView* list = main.controls().dblName;
    if (list->model()->rowCount() == 0)
        return nullptr;
    app.state->SelectedTaskName = list->model()->index(0, 0).data().toString();
    Form2& form = app.windows->get<Form2>();
    form.Move_Props();
    if (form.controls().chkEvery->isChecked() == more)
        form.controls().chkEvery->click();
    return &form;
}

} // namespace

QList<WindowStop> everyWindowStop() {
    QList<WindowStop> stops{{QStringLiteral("frmMain"), QStringLiteral("frmMain")},
                            {QStringLiteral("frmMain, a task selected"), QStringLiteral("frmMain"), 0, true}};
    for (int page = 1; page <= 6; ++page)
        stops.append({QStringLiteral("frmWizard page %1").arg(page), QStringLiteral("frmWizard"), page});
    stops.append({QStringLiteral("frmWizard page 3, Every"), QStringLiteral("frmWizard"), 3, true});
    stops.append({QStringLiteral("Form2"), QStringLiteral("Form2")});
    stops.append({QStringLiteral("Form2, Once"), QStringLiteral("Form2"), 0, true});
    for (const char* name : {"frmMacro", "frmMacroHelp", "frmCal", "frmClock", "frmReminderSetup", "frmReminder",
                             "frmSnooze", "frmNotify", "frmSchedule", "frmAbout"})
        stops.append({QString::fromLatin1(name), QString::fromLatin1(name)});
    stops.append({QStringLiteral("frmFreq"), QStringLiteral("frmFreq")});
    stops.append({QStringLiteral("frmFreq, Every"), QStringLiteral("frmFreq"), 0, true});
    return stops;
}

QWidget* openWindow(AppFixture& app, const QString& window, int page, bool more) {
    frmMain& main = app.main();
    main.show();
    QWidget* shown = nullptr;
    if (window == QLatin1String("frmMain")) {
        shown = openMain(main, more);
    } else if (window == QLatin1String("frmWizard")) {
        shown = openWizard(app, main, page, more);
    } else if (window == QLatin1String("Form2")) {
        shown = openProperties(app, main, more);
    } else if (window == QLatin1String("frmMacro")) {
        shown = &app.windows->get<frmMacro>();
    } else if (window == QLatin1String("frmMacroHelp")) {
        shown = &app.windows->get<frmMacroHelp>();
    } else if (window == QLatin1String("frmCal") || window == QLatin1String("frmClock")) {
        const Picker picker = window == QLatin1String("frmCal") ? Picker::frmCal : Picker::frmCalWiz;
        openPicker(picker, *app.state, &main, [](const QString&) {});
        shown = openPickerWindow(picker);
    } else if (window == QLatin1String("frmFreq")) {
        frmFreq& freq = app.windows->get<frmFreq>();
        if (more)
            freq.findChild<QAbstractButton*>(QStringLiteral("chkEvery"))->click();
        shown = &freq;
    } else if (window == QLatin1String("frmReminderSetup")) {
        shown = &app.windows->get<frmReminderSetup>();
    } else if (window == QLatin1String("frmReminder")) {
        shown = &app.windows->get<frmReminder>();
    } else if (window == QLatin1String("frmSnooze")) {
        shown = &app.windows->get<frmSnooze>();
    } else if (window == QLatin1String("frmNotify")) {
        shown = &app.windows->get<frmNotify>();
    } else if (window == QLatin1String("frmSchedule")) {
        shown = &app.windows->get<frmSchedule>();
    } else if (window == QLatin1String("frmAbout")) {
        shown = &app.windows->get<frmAbout>();
    }
    if (shown)
        shown->show();
    return shown;
}

QStringList faultsOnEveryPage(QWidget* window, const std::function<QStringList(QWidget*)>& check) {
    QStringList faults = check(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (const QString& fault : check(window))
                if (!faults.contains(fault))
                    faults << tabs->tabText(i) + QStringLiteral(": ") + fault;
        }
    }
    return faults;
}

} // namespace tw::test
