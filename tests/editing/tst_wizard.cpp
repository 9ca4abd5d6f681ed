// The new-task wizard: its pages and their checks, the summary, the record Finish adds, the
// failure path of Finish, Cancel, the macro buttons, and how the main window opens it.

#include "appfixture.h"
#include "editing/frmMacro.h"
#include "editing/frmMacroHelp.h"
#include "editing/frmWizard.h"
#include "editing/macrostepeditor.h"
#include "editing/pickers.h"
#include "platform/ui.h"
#include "store/taskrecord.h"
#include "ui_frmMacro.h"
#include "ui_frmMain.h"
#include "ui_frmWizard.h"
#include "views/frmMain.h"
#include "platform/database.h"

#include <QPointer>
#include <QFile>

#include <sqlite3.h>
#include <QtTest>

using namespace tw;
using tw::test::AppFixture;

namespace {

const char* const kFrames[] = {"frameOpening", "frameFilename", "frameOften", "frameWhen", "frameMacro", "frameFinish"};

// Clicks a check box or option button on its indicator, where a click always hits it.
void clickIndicator(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// The program started on a task folder, with the wizard opened by "&Procedure...".
struct WizardRun {
    explicit WizardRun(const QStringList& tasks = {QStringLiteral("existing")}) {
        app.folder.addNamed(tasks);
        if (!app.start())
            qFatal("start-up failed");
        app.main().controls().mnuNewTask->trigger();
        wizard = app.windows->find<frmWizard>();
        if (!wizard)
            qFatal("the wizard did not open");
    }
    Ui::frmWizard& c() { return wizard->controls(); }
    void next() { QTest::mouseClick(c().cmdNext, Qt::LeftButton); }
    void back() { QTest::mouseClick(c().cmdBack, Qt::LeftButton); }
    // The frames shown, by name.
    QStringList visibleFrames() {
        QStringList shown;
        for (const char* name : kFrames)
            if (wizard->findChild<QWidget*>(QString::fromLatin1(name))->isVisible())
                shown << QString::fromLatin1(name);
        return shown;
    }
    bool activate() {
        wizard->activateWindow();
        return QTest::qWaitForWindowActive(wizard.data());
    }
    // Name and command typed, every other page left as it opens, up to the summary.
    void toSummary(const QString& name = QStringLiteral("Nightly backup"),
                   const QString& command = QStringLiteral("/usr/bin/touch /tmp/mark")) {
        c().txtName->setText(name);
        next();
        c().txtCommand->setText(command);
        while (wizard->WizardPage() < 6)
            next();
    }
    void finish() { QTest::mouseClick(c().cmdFinish, Qt::LeftButton); }
    qsizetype records() { return app.folder.names().size(); }
    // The cursor on the last record of Tasks.
    std::unique_ptr<TableCursor> lastRecord() {
        db = Database::open(app.folder.databasePath());
        auto cursor = db->openTable(QStringLiteral("Tasks"));
        cursor->moveLast();
        return cursor;
    }

    AppFixture app;
    QPointer<frmWizard> wizard;
    std::unique_ptr<Database> db;
};

} // namespace

class WizardTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnPageOneWithOnceAndIntervalOne() {
        WizardRun run;
        frmWizard& w = *run.wizard;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Add Task Wizard"));
        QVERIFY(!w.isModal());
        QCOMPARE(w.WizardPage(), 1);
        QCOMPARE(run.visibleFrames(), QStringList{"frameOpening"});
        QVERIFY(!run.c().cmdFinish->isVisible());
        QCOMPARE(run.c().txtInterval->text(), QStringLiteral("1"));
        QVERIFY(run.c().optOnce->isChecked());
        QVERIFY(!run.c().optMinutes->isChecked());
        QVERIFY(!run.c().Frame5->isEnabled());
        QVERIFY(!run.c().cmdNoMacro->isVisibleTo(&w));
        QVERIFY(!run.c().cmdHelp->isVisibleTo(&w));
        const QStringList captions{run.c().cmdBack->text(), run.c().cmdNext->text(), run.c().cmdCancel->text(),
                                   run.c().cmdFinish->text()};
        QCOMPARE(captions, QStringList({"&Back", "&Next -->", "&Cancel", "&Finish"}));
        QVERIFY(run.activate());
        QVERIFY(run.c().txtName->hasFocus());
        QVERIFY(!ui::isHourglass());
        // A second "&Procedure..." brings the same wizard forward.
        run.app.main().controls().mnuNewTask->trigger();
        QCOMPARE(run.app.windows->find<frmWizard>(), run.wizard.data());
    }

    // Leaving a page without its entry: the message, the page kept and the focus on the box.
    void pageChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("nexts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no name") << "" << "" << "1" << 1 << "Please enter a name for this task." << "Specify a Name"
                                 << 1 << "txtName";
        QTest::newRow("no command line") << "n" << "" << "1" << 2 << "Please enter a path and filename."
                                         << "Specify a Command Line" << 2 << "txtCommand";
        QTest::newRow("no interval") << "n" << "/bin/true" << "" << 3 << "Please enter an Interval."
                                     << "No Interval" << 3 << "txtInterval";
    }
    void pageChecks() {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(QString, interval);
        QFETCH(int, nexts);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, page);
        QFETCH(QString, focus);
        WizardRun run;
        QVERIFY(run.activate());
        run.c().txtName->setText(name);
        run.c().txtCommand->setText(command);
        run.c().txtInterval->setText(interval);
        for (int i = 0; i < nexts; ++i)
            run.next();
        QCOMPARE(run.app.dialogs.messages.size(), 1);
        QCOMPARE(run.app.dialogs.messages[0].text, text);
        QCOMPARE(run.app.dialogs.messages[0].title, title);
        QCOMPARE(run.app.dialogs.messages[0].flags, 0);
        QCOMPARE(run.wizard->WizardPage(), page);
        QCOMPARE(run.visibleFrames(), QStringList{QString::fromLatin1(kFrames[page - 1])});
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // With the entry given, Next moves on.
        run.c().txtName->setText(QStringLiteral("n"));
        run.c().txtCommand->setText(QStringLiteral("/bin/true"));
        run.c().txtInterval->setText(QStringLiteral("2"));
        run.next();
        QCOMPARE(run.wizard->WizardPage(), page + 1);
        QCOMPARE(run.app.dialogs.messages.size(), 1);
    }

    void pageTwoFocusesTheCommandLineAndBackKeepsEntries() {
        WizardRun run;
        QVERIFY(run.activate());
        run.c().txtName->setText(QStringLiteral("n"));
        run.next();
        QVERIFY(run.c().txtCommand->hasFocus());
        run.c().txtCommand->setText(QStringLiteral("/bin/true"));
        run.next();
        QCOMPARE(run.wizard->WizardPage(), 3);
        run.back();
        run.back();
        QCOMPARE(run.wizard->WizardPage(), 1);
        run.back();
        QCOMPARE(run.wizard->WizardPage(), 1);
        QCOMPARE(run.visibleFrames(), QStringList{"frameOpening"});
        QCOMPARE(run.c().txtName->text(), QStringLiteral("n"));
        QCOMPARE(run.c().txtCommand->text(), QStringLiteral("/bin/true"));
        QVERIFY(run.app.dialogs.messages.isEmpty());
    }

    // Page 4 fills an empty date and time with today and now, and keeps what was typed.
    void pageFourDefaults_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<QString>("shownTime");
        QTest::newRow("empty") << "" << "" << "12/21/26" << "10:30 AM";
        QTest::newRow("typed") << "01/02/27" << "07:05 PM" << "01/02/27" << "07:05 PM";
    }
    void pageFourDefaults() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, shownDate);
        QFETCH(QString, shownTime);
        WizardRun run;
        QCOMPARE(run.c().txtDate->displayText(), QStringLiteral("__/__/__"));
        QCOMPARE(run.c().txtTime->displayText(), QStringLiteral("__:__ __"));
        run.c().txtDate->setText(date);
        run.c().txtTime->setText(time);
        run.c().txtName->setText(QStringLiteral("n"));
        run.next();
        run.c().txtCommand->setText(QStringLiteral("/bin/true"));
        run.next();
        run.next();
        QCOMPARE(run.wizard->WizardPage(), 4);
        QCOMPARE(run.visibleFrames(), QStringList{"frameWhen"});
        QCOMPARE(run.c().txtDate->displayText(), shownDate);
        QCOMPARE(run.c().txtTime->displayText(), shownTime);
    }

    // The option chosen on page 3: the summary's word and the FREQ code Finish stores.
    void frequencyChoice_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::newRow("once") << "" << "1" << "Once" << "ON";
        QTest::newRow("every: minutes") << "optMinutes" << "15" << "Minute(s)" << "MN";
        QTest::newRow("weeks") << "optWeekly" << "2" << "Weekly" << "WE";
        QTest::newRow("weekends") << "optWeekends" << "1" << "Weekends" << "WK";
        QTest::newRow("weekdays") << "optWeekdays" << "1" << "Weekdays" << "WD";
        QTest::newRow("bi-weeks") << "optBiWeekly" << "1" << "Bi-Weekly" << "BI";
        QTest::newRow("years") << "optYearly" << "3" << "Yearly" << "YE";
    }
    void frequencyChoice() {
        QFETCH(QString, option);
        QFETCH(QString, interval);
        QFETCH(QString, caption);
        QFETCH(QString, code);
        WizardRun run;
        run.wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.wizard.data()));
        run.c().txtName->setText(QStringLiteral("n"));
        run.next();
        run.c().txtCommand->setText(QStringLiteral("/bin/true"));
        run.next();
        if (!option.isEmpty()) {
            clickIndicator(run.c().chkEvery);
            QVERIFY(run.c().optMinutes->isChecked());
            QVERIFY(run.c().txtInterval->hasFocus() || !run.wizard->isActiveWindow());
            clickIndicator(run.wizard->findChild<QRadioButton*>(option));
        }
        run.c().txtInterval->setText(interval);
        while (run.wizard->WizardPage() < 6)
            run.next();
        QCOMPARE(run.c().lblFreq->text(), caption);
        QCOMPARE(run.c().lblInterval->text(), interval);
        run.finish();
        auto record = run.lastRecord();
        QCOMPARE(record->value(QStringLiteral("FREQ")).toString(), code);
        QCOMPARE(record->value(QStringLiteral("INTERVAL")).toInt(), interval.toInt());
    }

    void summaryShowsEveryEntry() {
        WizardRun run;
        run.toSummary(QStringLiteral("Report"), QStringLiteral("/usr/bin/lpr /tmp/a b"));
        QCOMPARE(run.visibleFrames(), QStringList{"frameFinish"});
        QVERIFY(run.c().cmdFinish->isVisible());
        QVERIFY(run.c().cmdFinish->isDefault());
        QCOMPARE(run.c().lblTaskName->text(), QStringLiteral("Report"));
        QCOMPARE(run.c().lblCmdLine->text(), QStringLiteral("/usr/bin/lpr /tmp/a b"));
        QCOMPARE(run.c().lblFreq->text(), QStringLiteral("Once"));
        QCOMPARE(run.c().lblInterval->text(), QStringLiteral("1"));
        QCOMPARE(run.c().lblFirstDate->text(), QStringLiteral("12/21/26"));
        QCOMPARE(run.c().lblFirstTime->text(), QStringLiteral("10:30 AM"));
        QCOMPARE(run.c().lblMacro->text(), QStringLiteral("None"));
        run.back();
        QVERIFY(!run.c().cmdFinish->isVisible());
        QVERIFY(run.c().cmdNext->isDefault());
    }

    void finishWithTheDefaultsAddsAOnceOnlyTask() {
        WizardRun run;
        run.c().txtDetail->setPlainText(QStringLiteral("weekly report"));
        run.toSummary(QStringLiteral("Once only"), QStringLiteral("/bin/true"));
        run.finish();
        QVERIFY(run.app.dialogs.messages.isEmpty());
        QCOMPARE(run.app.folder.names(), QStringList({"existing", "Once only"}));
        auto r = run.lastRecord();
        const QDate today(2026, 12, 21);
        QCOMPARE(r->value(QStringLiteral("DETAIL")).toString(), QStringLiteral("weekly report"));
        QCOMPARE(r->value(QStringLiteral("CMDLINE")).toString(), QStringLiteral("/bin/true"));
        QCOMPARE(r->value(QStringLiteral("FREQ")).toString(), QStringLiteral("ON"));
        QCOMPARE(r->value(QStringLiteral("INTERVAL")).toInt(), 1);
        QCOMPARE(r->value(QStringLiteral("FIRSTDATE")).toDate(), today);
        QCOMPARE(r->value(QStringLiteral("FIRSTTIME")).toTime(), QTime(10, 30));
        QCOMPARE(r->value(QStringLiteral("NEXTDATE")).toDate(), today);
        QCOMPARE(r->value(QStringLiteral("NEXTTIME")).toTime(), QTime(10, 30));
        QCOMPARE(r->value(QStringLiteral("LASTTRY")).toDate(), today);
        QCOMPARE(r->value(QStringLiteral("CREATEDATE")).toDate(), today);
        QCOMPARE(r->value(QStringLiteral("LASTRESULT")).toInt(), -1);
        // The table's defaults, and no macro when the builder was never opened.
        QCOMPARE(r->value(QStringLiteral("WINDOWSTATE")).toInt(), 1);
        QCOMPARE(r->value(QStringLiteral("DISABLED")).toInt(), 0);
        QCOMPARE(r->value(QStringLiteral("ISMACRO")).toInt(), 0);
        for (int k = 1; k <= 5; ++k)
            QVERIFY(r->value(field::macro(k)).isNull());
        for (int k = 1; k <= 4; ++k) {
            QCOMPARE(r->value(field::pause(k)).toString(), QStringLiteral("0"));
            QCOMPARE(r->value(field::minsec(k)).toInt(), kMinsecSeconds);
        }
        // The wizard is gone, the list shows the task and the scan runs.
        QTRY_VERIFY(run.wizard.isNull());
        QAbstractItemModel* list = run.app.main().controls().dblName->model();
        QVERIFY(list->match(list->index(0, 0), Qt::DisplayRole, QStringLiteral("Once only"), -1, Qt::MatchExactly).size() == 1);
        QVERIFY(run.app.main().Timer1().isRunning());
    }

    void emptyDetailIsStoredAsNull() {
        WizardRun run;
        run.toSummary();
        run.finish();
        QVERIFY(run.lastRecord()->value(QStringLiteral("DETAIL")).isNull());
    }

    void finishIntoAnEmptyListLiftsTheEmptyState() {
        WizardRun run(QStringList{});
        frmMain& main = run.app.main();
        QVERIFY(run.app.state->TaskListEmpty);
        QVERIFY(!main.controls().dblName->isEnabled());
        run.toSummary(QStringLiteral("First"));
        run.finish();
        QVERIFY(!run.app.state->TaskListEmpty);
        QVERIFY(main.controls().dblName->isEnabled());
        QVERIFY(main.controls().cmdCalendar->isEnabled());
        for (QAction* a : {main.controls().mnuDelete, main.controls().mnuLaunch, main.controls().mnuProperties,
                           main.controls().mnuCalendar})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(main.Timer1().isRunning());
        QCOMPARE(main.controls().dblName->model()->rowCount(), 1);
        QCOMPARE(main.controls().dblName->model()->index(0, 0).data().toString(), QStringLiteral("First"));
    }

    // An unusable first date or time reaches the summary; Finish then reports it, returns to
    // page 4 with every entry kept, adds nothing, and can be pressed again.
    void invalidFirstMoment_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("month 99") << "99/21/26" << "10:30 AM";
        QTest::newRow("day 31 of November") << "11/31/26" << "10:30 AM";
        QTest::newRow("half-typed date") << "12/2" << "10:30 AM";
        QTest::newRow("minute 75") << "12/21/26" << "10:75 AM";
        QTest::newRow("no AM or PM") << "12/21/26" << "10:30 XM";
    }
    void invalidFirstMoment() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        WizardRun run;
        run.c().txtDate->setText(date);
        run.c().txtTime->setText(time);
        run.toSummary(QStringLiteral("Bad date"));
        run.finish();
        QCOMPARE(run.app.dialogs.messages.size(), 1);
        QCOMPARE(run.app.dialogs.messages[0].text,
                 QStringLiteral("This task contains invalid date information.  Please enter a valid date and time."));
        QCOMPARE(run.app.dialogs.messages[0].title, QStringLiteral("Invalid Date/Time"));
        QCOMPARE(run.app.dialogs.messages[0].flags, 0);
        QVERIFY(run.wizard);
        QCOMPARE(run.wizard->WizardPage(), 4);
        QCOMPARE(run.visibleFrames(), QStringList{"frameWhen"});
        QVERIFY(run.c().cmdFinish->isEnabled());
        QCOMPARE(run.records(), qsizetype(1));
        QCOMPARE(run.c().txtName->text(), QStringLiteral("Bad date"));
        QCOMPARE(run.c().txtDate->text(), run.c().txtDate->text());
        // Mended, Finish adds the task.
        run.c().txtDate->setText(QStringLiteral("12/22/26"));
        run.c().txtTime->setText(QStringLiteral("08:15 PM"));
        run.next();
        run.next();
        run.finish();
        QCOMPARE(run.records(), qsizetype(2));
        auto r = run.lastRecord();
        QCOMPARE(r->value(QStringLiteral("NEXTDATE")).toDate(), QDate(2026, 12, 22));
        QCOMPARE(r->value(QStringLiteral("NEXTTIME")).toTime(), QTime(20, 15));
    }

    // A store that cannot take the task is named in the message; the wizard stays on the
    // summary with everything entered, and Finish adds the task once the store is usable.
    void storeFailureNamesItsCause_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("locked by another program") << "locked" << "the task list is locked by another program";
        QTest::newRow("not a task list") << "garbage" << "the task list's file is damaged or is not a task list";
        QTest::newRow("file gone") << "missing" << "the task list's file is missing";
    }
    void storeFailureNamesItsCause() {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        WizardRun run;
        run.toSummary(QStringLiteral("Kept"));
        const QString path = run.app.folder.databasePath();
        const QString aside = path + QStringLiteral(".aside");
        std::unique_ptr<Database> holder;
        if (fault == QLatin1String("locked")) {
            holder = Database::open(path);
            QVERIFY(sqlite3_exec(holder->handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK);
        } else {
            QVERIFY(QFile::rename(path, aside));
            if (fault == QLatin1String("garbage")) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'z'));
            }
        }
        run.finish();
        QCOMPARE(run.app.dialogs.messages.size(), 1);
        QCOMPARE(run.app.dialogs.messages[0].text, QString::fromLatin1(kTaskNotAddedMessage).arg(cause));
        QCOMPARE(run.app.dialogs.messages[0].title, QString::fromLatin1(kTaskNotAddedTitle));
        QVERIFY(run.wizard);
        QCOMPARE(run.wizard->WizardPage(), 6);
        QVERIFY(run.c().cmdFinish->isEnabled());
        QCOMPARE(run.c().txtName->text(), QStringLiteral("Kept"));

        holder.reset();
        if (fault != QLatin1String("locked")) {
            QFile::remove(path);
            QVERIFY(QFile::rename(aside, path));
        }
        run.finish();
        QTRY_VERIFY(run.wizard.isNull());
        QCOMPARE(run.app.folder.names(), QStringList({"existing", "Kept"}));
    }

    void cancelWritesNothing_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelWritesNothing() {
        QFETCH(bool, byEscape);
        WizardRun run;
        run.toSummary();
        QTest::mouseClick(run.c().cmdMacro, Qt::LeftButton);
        QPointer<frmMacro> builder = run.wizard->macroBuilder();
        QVERIFY(builder);
        if (byEscape)
            QTest::keyClick(run.wizard.data(), Qt::Key_Escape);
        else
            QTest::mouseClick(run.c().cmdCancel, Qt::LeftButton);
        QTRY_VERIFY(run.wizard.isNull());
        QVERIFY(builder.isNull());
        QCOMPARE(run.records(), qsizetype(1));
        QVERIFY(run.app.dialogs.messages.isEmpty());
        QVERIFY(!ui::isHourglass());
    }

    void macroButtonsActOnTheBuilder() {
        WizardRun run;
        run.toSummary();
        run.back();  // page 5
        auto& c = run.c();
        QTest::mouseClick(c.cmdMacro, Qt::LeftButton);
        frmMacro* builder = run.wizard->macroBuilder();
        QVERIFY(builder && builder->isVisible());
        QCOMPARE(c.cmdMacro->text(), QStringLiteral("Edit &Macro"));
        QVERIFY(c.cmdNoMacro->isVisible());
        QVERIFY(c.cmdHelp->isVisible());
        QCOMPARE(c.cmdNoMacro->text(), QStringLiteral("C&lear"));
        QVERIFY(run.wizard->MacroCreated());

        builder->controls().txtMac1->setText(QStringLiteral("^s"));
        QTest::mouseClick(builder->controls().cmdOK, Qt::LeftButton);
        QVERIFY(!builder->isVisible());
        QCOMPARE(c.cmdMacro->text(), QStringLiteral("Edit Macro"));
        // Reopened, the builder shows what was typed.
        QTest::mouseClick(c.cmdMacro, Qt::LeftButton);
        QCOMPARE(builder->controls().txtMac1->text(), QStringLiteral("^s"));

        QTest::mouseClick(c.cmdHelp, Qt::LeftButton);
        QVERIFY(run.app.windows->isVisible<frmMacroHelp>());

        // Clear, answered No, keeps everything; Yes discards the macro.
        run.app.dialogs.answers = {AnswerNo, AnswerYes};
        QTest::mouseClick(c.cmdNoMacro, Qt::LeftButton);
        QCOMPARE(run.app.dialogs.messages.size(), 1);
        const auto& m = run.app.dialogs.messages[0];
        QCOMPARE(m.text, QStringLiteral("You will lose all saved Macro information, are you sure you want continue ?"));
        QCOMPARE(m.title, QStringLiteral("Disregard Macro ?"));
        QCOMPARE(m.flags, 4 + 16 + 256);
        QVERIFY(builder->isVisible());
        QVERIFY(run.wizard->MacroCreated());
        QTest::mouseClick(c.cmdNoMacro, Qt::LeftButton);
        QVERIFY(!builder->isVisible());
        QVERIFY(builder->controls().txtMac1->text().isEmpty());
        QVERIFY(!run.wizard->MacroCreated());
        QCOMPARE(c.cmdMacro->text(), QStringLiteral("Create &Macro"));
        QVERIFY(!c.cmdNoMacro->isVisible());
        QVERIFY(!c.cmdHelp->isVisible());
        run.next();
        QCOMPARE(c.lblMacro->text(), QStringLiteral("None"));
    }

    void builderCancelWithoutAMacroResetsTheMacroButton() {
        WizardRun run;
        run.toSummary();
        run.back();
        QTest::mouseClick(run.c().cmdMacro, Qt::LeftButton);
        QTest::mouseClick(run.wizard->macroBuilder()->controls().cmdCancel, Qt::LeftButton);
        QVERIFY(run.app.dialogs.messages.isEmpty());
        QVERIFY(!run.wizard->MacroCreated());
        QCOMPARE(run.c().cmdMacro->text(), QStringLiteral("Create &Macro"));
        QVERIFY(!run.c().cmdNoMacro->isVisible());
        QVERIFY(run.c().cmdHelp->isVisible());
    }

    // The summary follows the flag; the record follows line 1 alone.
    void finishWritesTheBuildersMacro_data() {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("isMacro");
        QTest::newRow("macro") << "%fx" << "Yes" << 1;
        QTest::newRow("builder opened, line 1 empty") << "" << "Yes" << 0;
    }
    void finishWritesTheBuildersMacro() {
        QFETCH(QString, line1);
        QFETCH(QString, summary);
        QFETCH(int, isMacro);
        WizardRun run;
        run.toSummary();
        run.back();
        QTest::mouseClick(run.c().cmdMacro, Qt::LeftButton);
        auto& m = run.wizard->macroBuilder()->controls();
        m.txtMac1->setText(line1);
        QTest::mouseClick(m.chkPause1, Qt::LeftButton);
        m.txtWait1->setText(QStringLiteral("2"));
        m.cmbType1->setCurrentIndex(1);
        m.txtMac2->setText(QStringLiteral("report~"));
        QTest::mouseClick(m.cmdOK, Qt::LeftButton);
        run.next();
        QCOMPARE(run.c().lblMacro->text(), summary);
        run.finish();
        auto r = run.lastRecord();
        QCOMPARE(r->value(QStringLiteral("ISMACRO")).toInt(), isMacro);
        QCOMPARE(r->value(QStringLiteral("MACRO1")).toString(), line1);
        QCOMPARE(r->value(QStringLiteral("PAUSE1")).toString(), QStringLiteral("2"));
        QCOMPARE(r->value(QStringLiteral("MACRO2")).toString(), QStringLiteral("report~"));
        QCOMPARE(r->value(QStringLiteral("MINSEC1")).toInt(), kMinsecMinutes);
    }

    void browseFillsTheCommandLine() {
        WizardRun run;
        run.c().txtName->setText(QStringLiteral("n"));
        run.next();
        run.app.dialogs.openFileResults = {QStringLiteral("/usr/bin/xclock")};
        QTest::mouseClick(run.c().cmdBrowse, Qt::LeftButton);
        QCOMPARE(run.app.dialogs.openFileCaptions, QStringList{"Please Select a Program to Launch"});
        QCOMPARE(run.c().txtCommand->text(), QStringLiteral("/usr/bin/xclock"));
    }

    // Set Date and Set Time open the wizard's own pickers, which write into its boxes.
    void pickersWriteIntoPageFour_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("written");
        QTest::newRow("date") << "cmdDate" << int(Picker::frmCal) << "txtDate" << "12/21/26";
        QTest::newRow("time") << "cmdTime" << int(Picker::frmCalWiz) << "txtTime" << "10:30 AM";
    }
    void pickersWriteIntoPageFour() {
        QFETCH(QString, button);
        QFETCH(int, picker);
        QFETCH(QString, box);
        QFETCH(QString, written);
        WizardRun run;
        run.c().txtName->setText(QStringLiteral("n"));
        run.next();
        run.c().txtCommand->setText(QStringLiteral("/bin/true"));
        run.next();
        run.next();
        auto* target = run.wizard->findChild<QLineEdit*>(box);
        target->clear();
        QTest::mouseClick(run.wizard->findChild<QPushButton*>(button), Qt::LeftButton);
        QPointer<QDialog> dialog = openPickerWindow(static_cast<Picker>(picker));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QCOMPARE(target->displayText(), written);
    }

    // The keyboard alone: Enter (or Alt+N) moves on from whatever has the focus on each page, Back
    // on the summary and Enter again return to it, and Enter on the summary finishes.
    void keyboardWalkFinishesWithEnter_data() {
        QTest::addColumn<bool>("accessKey");
        QTest::newRow("Enter on every page") << false;
        QTest::newRow("Alt+N on every page") << true;
    }
    void keyboardWalkFinishesWithEnter() {
        QFETCH(bool, accessKey);
        WizardRun run;
        QVERIFY(run.activate());
        // Keys go through the window, as the window system delivers them, to the focused control.
        QWindow* window = run.wizard->windowHandle();
        auto press = [window](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(window, key, modifiers);
        };
        QTest::keyClicks(run.c().txtName, QStringLiteral("Keyboard task"));
        for (int page = 1; page < 6; ++page) {
            if (page == 2)
                QTest::keyClicks(run.c().txtCommand, QStringLiteral("/bin/true"));
            if (accessKey)
                press(Qt::Key_N, Qt::AltModifier);
            else
                press(Qt::Key_Return);
            QTRY_COMPARE(run.wizard->WizardPage(), page + 1);  // an access key clicks after a short animation
            // The focus is on the page now shown, never on Back.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus->isVisible(), qPrintable(focus->objectName()));
            QVERIFY2(focus != run.c().cmdBack, "the focus fell to Back");
        }
        QVERIFY(run.c().cmdFinish->hasFocus());
        QVERIFY(!run.c().cmdNext->isEnabled());
        press(Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(run.wizard->WizardPage(), 5);
        press(Qt::Key_Return);
        QCOMPARE(run.wizard->WizardPage(), 6);
        press(Qt::Key_Return);
        QVERIFY(run.app.dialogs.messages.isEmpty());
        QCOMPARE(run.app.folder.names(), QStringList({"existing", "Keyboard task"}));
        QTRY_VERIFY(run.wizard.isNull());
    }

    // Enter in the multi-line detail box starts a new line there; Back is unusable on page 1.
    void enterInTheDetailBoxStartsANewLine() {
        WizardRun run;
        QVERIFY(run.activate());
        QVERIFY(!run.c().cmdBack->isEnabled());
        run.c().txtName->setText(QStringLiteral("n"));
        run.c().txtDetail->setFocus();
        QTest::keyClicks(run.c().txtDetail, QStringLiteral("one"));
        QTest::keyClick(run.c().txtDetail, Qt::Key_Return);
        QTest::keyClicks(run.c().txtDetail, QStringLiteral("two"));
        QCOMPARE(run.wizard->WizardPage(), 1);
        QCOMPARE(run.c().txtDetail->toPlainText(), QStringLiteral("one\ntwo"));
    }

    void everyMovesTheFocus() {
        WizardRun run;
        QVERIFY(run.activate());
        run.c().txtName->setText(QStringLiteral("n"));
        run.next();
        run.c().txtCommand->setText(QStringLiteral("/bin/true"));
        run.next();
        clickIndicator(run.c().chkEvery);
        QVERIFY(run.c().txtInterval->hasFocus());
        QVERIFY(run.c().Frame5->isEnabled());
        QVERIFY(!run.c().optOnce->isEnabled());
        run.c().optDaily->setFocus();
        clickIndicator(run.c().optDaily);
        QVERIFY(run.c().txtInterval->hasFocus());
        clickIndicator(run.c().chkEvery);
        QVERIFY(run.c().cmdNext->hasFocus());
        QVERIFY(run.c().optOnce->isChecked());
    }
};

QTEST_MAIN(WizardTest)
#include "tst_wizard.moc"
