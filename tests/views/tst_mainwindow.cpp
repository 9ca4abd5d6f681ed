// The main window: enabling rules, the pop-up menus, Delete, Close, the help and about
// commands, activation and the fixed size.

#include "appfixture.h"
#include "editing/Form2.h"
#include "platform/database.h"
#include "platform/paths.h"
#include "store/taskrecord.h"
#include "ui_frmAbout.h"
#include "ui_frmMain.h"
#include "views/frmAbout.h"
#include "views/frmMain.h"
#include "views/frmSchedule.h"

#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace tw;
using tw::test::AppFixture;

namespace {

// A started program whose end is recorded instead of ending the test process.
struct Started {
    explicit Started(const QStringList& names, const QStringList& settings = {}, bool writeSettings = false) {
        app.folder.addNamed(names);
        if (writeSettings)
            app.folder.writeSettings(settings);
        if (!app.start())
            qFatal("start-up failed");
        main().setEndProgram([this] { ++ends; });
    }
    frmMain& main() { return app.main(); }
    Ui::frmMain& c() { return main().controls(); }
    QListView* list() { return c().dblName; }

    void click(int row, Qt::MouseButton button = Qt::LeftButton) {
        const QRect r = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), button, {}, r.center());
    }
    QStringList listed() {
        QStringList names;
        for (int i = 0; i < list()->model()->rowCount(); ++i)
            names << list()->model()->index(i, 0).data().toString();
        return names;
    }

    AppFixture app;
    int ends = 0;
};

// Delete, Launch Now and Properties in both forms, in that order.
QList<bool> taskCommands(Ui::frmMain& c) {
    return {c.cmdDelete->isEnabled(),  c.mnuDelete->isEnabled(),     c.cmdLaunch->isEnabled(),
            c.mnuLaunch->isEnabled(),  c.cmdProperties->isEnabled(), c.mnuProperties->isEnabled()};
}
const QList<bool> kAllOff{false, false, false, false, false, false};
const QList<bool> kAllOn{true, true, true, true, true, true};

QStringList visibleCommands(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            texts << a->text();
    return texts;
}

void closePopup() {
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCoreApplication::processEvents();
}

// The help document in the source tree.
QString shippedHelpDocument() {
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../resources/help/tickwell-help.html"));
}

// Replaces the database file by one that is no database; the open cursors keep the old one.
void spoilDatabase(const QString& path) {
    QSaveFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    QVERIFY(f.commit());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closePopup(); }

    void taskCommandsNeedASelection() {
        Started s({"Backup", "Mail"});
        QCOMPARE(taskCommands(s.c()), kAllOff);
        QVERIFY(s.c().dblName->isEnabled());
        QVERIFY(s.c().cmdCalendar->isEnabled());
        QVERIFY(!s.c().mnuEndTask->isEnabled());
    }

    void clickSelectsTheTask_data() {
        QTest::addColumn<bool>("scanRunning");
        QTest::addColumn<bool>("propertiesShown");
        QTest::addColumn<bool>("timerStarts");
        QTest::addColumn<bool>("deleteOffered");
        QTest::newRow("idle") << false << false << true << true;
        QTest::newRow("scan in progress") << true << false << false << true;
        QTest::newRow("properties dialog shown") << false << true << true << false;
    }
    void clickSelectsTheTask() {
        QFETCH(bool, scanRunning);
        QFETCH(bool, propertiesShown);
        QFETCH(bool, timerStarts);
        QFETCH(bool, deleteOffered);
        Started s({"Backup", "Mail", "Report"});
        s.main().Timer1().setEnabled(false);
        s.app.state->ScanInProgress = scanRunning;
        if (propertiesShown)
            s.app.windows->get<Form2>().show();

        s.click(1);
        QCOMPARE(s.app.state->SelectedTaskName, QStringLiteral("Mail"));
        QCOMPARE(s.main().selectedName(), QStringLiteral("Mail"));
        QVERIFY(s.c().cmdLaunch->isEnabled() && s.c().mnuLaunch->isEnabled());
        QVERIFY(s.c().cmdProperties->isEnabled() && s.c().mnuProperties->isEnabled());
        QCOMPARE(s.c().cmdDelete->isEnabled(), deleteOffered);
        QCOMPARE(s.c().mnuDelete->isEnabled(), deleteOffered);
        QCOMPARE(s.main().Timer1().isRunning(), timerStarts);
    }

    void keyboardSelectionSelectsToo() {
        Started s({"Backup", "Mail"});
        s.list()->setFocus();
        s.list()->setCurrentIndex(s.list()->model()->index(0, 0));
        QTest::keyClick(s.list(), Qt::Key_Down);
        QCOMPARE(s.app.state->SelectedTaskName, QStringLiteral("Mail"));
        QCOMPARE(taskCommands(s.c()), kAllOn);
    }

    void rightClickPopsUpTheOptionsMenuAtThePointer() {
        Started s({"Backup", "Mail", "Report"});
        s.click(0);
        const QRect r = s.list()->visualRect(s.list()->model()->index(2, 0));
        QTest::mouseClick(s.list()->viewport(), Qt::RightButton, {}, r.center());
        QCOMPARE(QApplication::activePopupWidget(), s.c().mnuOptions);
        QCOMPARE(visibleCommands(s.c().mnuOptions),
                 (QStringList{"&Launch Now", "&Properties", "&Calendar", "&Delete"}));
        QCOMPARE(s.c().mnuOptions->pos(), s.list()->viewport()->mapToGlobal(r.center()));
        // The pop-up acts on the selected task: the right click does not change it.
        QCOMPARE(s.app.state->SelectedTaskName, QStringLiteral("Backup"));
        QCOMPARE(s.list()->currentIndex().row(), 0);
    }

    void leftClickPopsUpNothing() {
        Started s({"Backup"});
        s.click(0);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    void newButtonPopsUpTheNewMenuBesideIt() {
        Started s({"Backup"});
        QTest::mouseClick(s.c().cmdAdd, Qt::LeftButton);
        QCOMPARE(QApplication::activePopupWidget(), s.c().mnuNew);
        QCOMPARE(visibleCommands(s.c().mnuNew), (QStringList{"&Procedure...", "&Reminder..."}));
        const QRect button(s.c().cmdAdd->mapToGlobal(QPoint(0, 0)), s.c().cmdAdd->size());
        QCOMPARE(s.c().mnuNew->pos(), QPoint(button.right() + 1, button.top()));
    }

    void deleteRemovesTheFirstMatchingName_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("exact") << QStringList{"Backup", "Mail"} << 1 << QStringList{"Backup"};
        QTest::newRow("blanks and case") << QStringList{"Backup", "  MAIL ", "mail"} << 2
                                         << QStringList{"Backup", "mail"};
        QTest::newRow("first of duplicates") << QStringList{"Mail", "Report", "Mail"} << 2
                                             << QStringList{"Report", "Mail"};
    }
    void deleteRemovesTheFirstMatchingName() {
        QFETCH(QStringList, names);
        QFETCH(int, row);
        QFETCH(QStringList, remaining);
        Started s(names);
        s.click(row);
        s.app.dialogs.answers = {AnswerYes};
        QTest::mouseClick(s.c().cmdDelete, Qt::LeftButton);

        QCOMPARE(s.app.dialogs.messages.size(), 1);
        const auto& question = s.app.dialogs.messages.first();
        QCOMPARE(question.text, QStringLiteral("Are you sure you want to delete the task: '%1' ?").arg(names[row]));
        QCOMPARE(question.flags, 4 + 16 + 256);
        QCOMPARE(question.title, QStringLiteral("Delete this Task ?"));

        QCOMPARE(s.app.folder.names(), remaining);
        QCOMPARE(s.listed(), remaining);
        QCOMPARE(taskCommands(s.c()), kAllOff);
        // The scan goes on for the other tasks.
        QVERIFY(s.main().Timer1().isRunning());
        QVERIFY(s.c().dblName->isEnabled());
        QVERIFY(!s.app.state->RecordBusy);
        QVERIFY(!s.app.state->TaskListEmpty);
    }

    void answeringNoDeletesNothing() {
        Started s({"Backup", "Mail"});
        s.click(0);
        s.app.dialogs.answers = {AnswerNo};
        s.c().mnuDelete->trigger();
        QCOMPARE(s.app.dialogs.messages.size(), 1);
        QCOMPARE(s.app.folder.names(), (QStringList{"Backup", "Mail"}));
        QVERIFY(s.c().dblName->isEnabled());
        QVERIFY(s.main().Timer1().isRunning());
        QVERIFY(!s.app.state->RecordBusy);
    }

    void deletingTheLastTaskLeavesTheEmptyState() {
        Started s({"Backup"});
        s.click(0);
        s.app.dialogs.answers = {AnswerYes};
        QTest::mouseClick(s.c().cmdDelete, Qt::LeftButton);
        QVERIFY(s.app.folder.names().isEmpty());
        QCOMPARE(s.list()->model()->rowCount(), 0);
        QVERIFY(s.app.state->TaskListEmpty);
        QVERIFY(!s.c().dblName->isEnabled());
        QVERIFY(!s.c().cmdCalendar->isEnabled());
        QVERIFY(!s.c().mnuCalendar->isEnabled());
        QCOMPARE(taskCommands(s.c()), kAllOff);
        QVERIFY(!s.main().Timer1().isRunning());
        QVERIFY(s.c().cmdAdd->isEnabled());
    }

    void liftingTheEmptyListOffersTheTaskCommandsAndScans() {
        Started s({});
        QVERIFY(s.app.state->TaskListEmpty);
        QVERIFY(!s.c().dblName->isEnabled());
        s.main().Timer1().setEnabled(false);
        s.app.folder.addNamed({"Backup"});
        s.main().refreshList();

        s.main().liftEmptyList();
        QVERIFY(!s.app.state->TaskListEmpty);
        QVERIFY(s.c().dblName->isEnabled());
        QVERIFY(s.c().cmdCalendar->isEnabled());
        for (const QAction* a : {s.c().mnuDelete, s.c().mnuLaunch, s.c().mnuProperties, s.c().mnuCalendar})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        // The buttons still wait for a selection.
        QVERIFY(!s.c().cmdDelete->isEnabled() && !s.c().cmdLaunch->isEnabled() && !s.c().cmdProperties->isEnabled());
        QVERIFY(s.main().Timer1().isRunning());
        s.click(0);
        QCOMPARE(s.app.state->SelectedTaskName, QStringLiteral("Backup"));
    }

    void scanIntervalChangesStateAndTimerTogether() {
        Started s({"Backup"});
        s.main().setScanInterval(5000);
        QCOMPARE(s.app.state->ScanIntervalMs, 5000);
        QCOMPARE(s.main().Timer1().interval(), 5000);
        QVERIFY(s.main().Timer1().isRunning());
        s.main().setScanInterval(0);
        QCOMPARE(s.app.state->ScanIntervalMs, 0);
        QVERIFY(!s.main().Timer1().isRunning());
        s.main().setScanInterval(60000);
        QVERIFY(s.main().Timer1().isRunning());
    }

    void deleteFailureIsReported() {
        Started s({"Backup", "Mail"});
        s.click(0);
        spoilDatabase(s.app.folder.databasePath());
        s.app.dialogs.answers = {AnswerYes};
        QTest::mouseClick(s.c().cmdDelete, Qt::LeftButton);
        QCOMPARE(s.app.dialogs.messages.size(), 2);
        const auto& failure = s.app.dialogs.messages.last();
        QCOMPARE(failure.text, QStringLiteral("There was an error while attempting to delete this task."));
        QCOMPARE(failure.flags, 0);
        QCOMPARE(failure.title, QStringLiteral("Could Not Delete Task"));
        QCOMPARE(taskCommands(s.c()), kAllOff);
        QVERIFY(!s.app.state->RecordBusy);
        QVERIFY(s.c().dblName->isEnabled());
        QCOMPARE(s.listed(), (QStringList{"Backup", "Mail"}));
    }

    void closeAsksByTheConfirmSetting_data() {
        QTest::addColumn<bool>("writeSettings");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("byWindowSystem");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("ends");
        QTest::newRow("no file, yes") << false << QStringList{} << int(AnswerYes) << false << true << true;
        QTest::newRow("no file, no") << false << QStringList{} << int(AnswerNo) << false << true << false;
        QTest::newRow("1, yes") << true << QStringList{"Confirm=1"} << int(AnswerYes) << false << true << true;
        QTest::newRow("1 with blanks, no") << true << QStringList{"Confirm= 1 "} << int(AnswerNo) << false << true
                                           << false;
        QTest::newRow("0") << true << QStringList{"Confirm=0"} << int(AnswerNo) << false << false << true;
        QTest::newRow("window, 1, no") << true << QStringList{"Confirm=1"} << int(AnswerNo) << true << true << false;
        QTest::newRow("window, 1, yes") << true << QStringList{"Confirm=1"} << int(AnswerYes) << true << true << true;
        QTest::newRow("window, 0") << true << QStringList{"Confirm=0"} << int(AnswerNo) << true << false << true;
    }
    void closeAsksByTheConfirmSetting() {
        QFETCH(bool, writeSettings);
        QFETCH(QStringList, settings);
        QFETCH(int, answer);
        QFETCH(bool, byWindowSystem);
        QFETCH(bool, asks);
        QFETCH(bool, ends);
        Started s({"Backup"}, settings, writeSettings);
        s.click(0);
        s.app.dialogs.answers = {answer};
        if (byWindowSystem)
            QCOMPARE(s.main().close(), ends);
        else
            QTest::mouseClick(s.c().cmdClose, Qt::LeftButton);

        QCOMPARE(s.app.dialogs.messages.size(), asks ? 1 : 0);
        if (asks) {
            const auto& question = s.app.dialogs.messages.first();
            QCOMPARE(question.text, QStringLiteral("If you close Tickwell your tasks will not be performed. Are you "
                                                   "sure you want to quit?"));
            QCOMPARE(question.flags, 4 + 32 + 256);
            QCOMPARE(question.title, QStringLiteral("Close Tickwell ?"));
        }
        QCOMPARE(s.ends, ends ? 1 : 0);
        QCOMPARE(taskCommands(s.c()), kAllOff);
        if (ends) {
            QVERIFY(!s.app.state->ListCursor->isOpen());
        } else {
            // The program goes on scanning.
            QVERIFY(s.main().isVisible());
            QVERIFY(s.main().Timer1().isRunning());
            QCOMPARE(s.main().Timer1().interval(), s.app.state->ScanIntervalMs);
        }
    }

    void confirmIsReadAtEachClose() {
        Started s({"Backup"});
        s.app.dialogs.answers = {AnswerNo};
        QVERIFY(!s.main().closeProgram());
        QCOMPARE(s.app.dialogs.messages.size(), 1);
        s.app.folder.writeSettings({"Confirm=0"});
        QVERIFY(s.main().closeProgram());
        QCOMPARE(s.app.dialogs.messages.size(), 1);
        QCOMPARE(s.ends, 1);
    }

    void answeringNoResumesAMacroWait() {
        Started s({"Backup"});
        s.main().tmrWait().setInterval(1000);
        s.app.dialogs.answers = {AnswerNo};
        QVERIFY(!s.main().closeProgram());
        QVERIFY(s.main().tmrWait().isRunning());
    }

    // A close in the middle of a tick waits for it, then ends the process at once; what was
    // committed stays. The real end runs in a child process.
    void closeDuringATickEndsTheProcessKeepingCommits() {
        Started s({"Backup", "Mail"}, {"Confirm=0"}, true);
        TableCursor& scan = *s.app.state->ScanCursor;
        scan.moveFirst();
        scan.edit();
        scan.setValue(QString::fromLatin1(field::NEXTDATE), QDate(2027, 1, 5));
        scan.update();
        s.app.state->ScanInProgress = true;
        s.app.state->RecordBusy = true;

        std::fflush(nullptr);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            s.main().setEndProgram(nullptr);
            s.main().closeProgram();
            _exit(3);  // closeProgram came back: the program did not end
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        QCOMPARE(s.app.folder.names(), (QStringList{"Backup", "Mail"}));
        auto db = Database::open(s.app.folder.databasePath());
        auto tasks = db->openTable(QString::fromLatin1(kTasksTable));
        QCOMPARE(dateField(*tasks, QString::fromLatin1(field::NEXTDATE)), QDate(2027, 1, 5));
    }

    void closeWaitsForTheScanThenClearsTheFlags() {
        Started s({"Backup"}, {"Confirm=0"}, true);
        s.app.state->ScanInProgress = true;
        s.app.state->RecordBusy = true;
        QVERIFY(s.main().closeProgram());
        QCOMPARE(s.ends, 1);
        QVERIFY(!s.app.state->ScanInProgress);
        QVERIFY(!s.app.state->RecordBusy);
    }

    // A scan that runs a task takes the task commands away until the next click.
    void aScanThatRunsATaskDisablesTheTaskCommands() {
        Started s({"Backup"});  // due at the fixture clock's minute
        s.click(0);
        QCOMPARE(taskCommands(s.c()), kAllOn);
        emit s.main().Timer1().timeout();
        QCOMPARE(s.app.programs.commandLines().size(), 1);
        QCOMPARE(taskCommands(s.c()), kAllOff);
        s.click(0);
        QCOMPARE(taskCommands(s.c()), kAllOn);
    }

    void activationShowsTasksAddedMeanwhile() {
        Started s({"Backup"});
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        s.app.folder.addNamed({"Mail"});
        QCOMPARE(s.listed(), QStringList{"Backup"});
        s.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.main()));
        QCOMPARE(s.listed(), (QStringList{"Backup", "Mail"}));
    }

    void activationKeepsTheSelectedRow() {
        Started s({"Backup", "Mail"});
        s.click(1);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        s.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.main()));
        QCOMPARE(s.list()->currentIndex().row(), 1);
    }

    // A task only made current from the keyboard is not chosen by a refresh of the list: it
    // stays unselected and the commands that act on a task stay off.
    void refreshKeepsACurrentTaskUnchosen() {
        Started s({"Backup", "Mail"});
        QListView* list = s.list();
        s.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.main()));
        list->setCurrentIndex(QModelIndex());
        s.main().controls().cmdClose->setFocus();
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentIndex().row(), 0);
        s.main().refreshList();
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(!s.main().controls().cmdDelete->isEnabled());
    }

    // A launch or delete standing on a record of ListCursor keeps it; the list follows after.
    void activationWaitsForARecordOperation() {
        Started s({"Backup", "Mail", "Report"});
        TableCursor& cursor = *s.app.state->ListCursor;
        cursor.moveFirst();
        cursor.moveNext();
        const qint64 standingOn = cursor.currentId();
        s.app.state->RecordBusy = true;
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        s.app.folder.addNamed({"Mail 2"});
        s.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.main()));
        QTest::qWait(50);
        QCOMPARE(cursor.currentId(), standingOn);
        QCOMPARE(s.listed().size(), 3);
        s.app.state->RecordBusy = false;
        QTRY_COMPARE(s.listed().size(), 4);
    }

    void resizingSnapsBackAndMinimisingWorks() {
        Started s({"Backup"});
        const QSize fixed = s.main().fixedSize();
        QVERIFY(fixed.isValid());
        // The window system is told: a fixed size, minimise and close but no maximise.
        QCOMPARE(s.main().minimumSize(), fixed);
        QCOMPARE(s.main().maximumSize(), fixed);
        const Qt::WindowFlags flags = s.main().windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        s.main().resize(fixed + QSize(200, 120));
        QCoreApplication::processEvents();
        QCOMPARE(s.main().size(), fixed);
        s.main().showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(s.main().isMinimized());
        s.main().showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(s.main().size(), fixed);
    }

    void calendarOpensAFreshSchedule() {
        Started s({"Backup"});
        QTest::mouseClick(s.c().cmdCalendar, Qt::LeftButton);
        QPointer<frmSchedule> first = s.app.windows->find<frmSchedule>();
        QVERIFY(first && first->isVisible());
        s.app.folder.addNamed({"Mail"});
        s.c().mnuCalendar->trigger();
        QTRY_VERIFY(first.isNull());
        frmSchedule* second = s.app.windows->find<frmSchedule>();
        QVERIFY(second && second->isVisible());
        // Two tasks under the header, then two empty rows.
        QCOMPARE(second->findChild<QTableView*>("Grid1")->model()->rowCount(), 2 + 2);
    }

    void calendarWithAnUnreadableTableSaysSo() {
        Started s({"Backup"});
        spoilDatabase(s.app.folder.databasePath());
        QTest::mouseClick(s.c().cmdCalendar, Qt::LeftButton);
        QCOMPARE(s.app.dialogs.messages.size(), 1);
        QVERIFY(!s.app.windows->find<frmSchedule>());
    }

    void contentsShowsTheHelpDocument() {
        Started s({"Backup"});
        QVERIFY(QFile::copy(shippedHelpDocument(), s.app.state->helpPath()));
        s.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.main()));
        QTest::keyClick(&s.main(), Qt::Key_F1);
        QTextBrowser* help = s.app.help.window();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->source(), QUrl::fromLocalFile(s.app.state->helpPath()));
        QVERIFY(help->toPlainText().contains(QStringLiteral("Key syntax")));
    }

    // The help window opens centred on the main window, wherever that is, and Esc closes it.
    void helpOpensCentredOnItsOwnerAndEscCloses() {
        Started s({"Backup"});
        QVERIFY(QFile::copy(shippedHelpDocument(), s.app.state->helpPath()));
        const QRect area = s.main().screen()->availableGeometry();
        // Off the screen's centre, yet far enough inside that the help window fits around it.
        const QPoint ownerCentre = area.center() + QPoint(area.width() / 20, -area.height() / 30);
        QRect placed = s.main().frameGeometry();
        placed.moveCenter(ownerCentre);
        s.main().move(placed.topLeft());
        s.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.main()));

        s.c().mnuContents->trigger();
        QTextBrowser* document = s.app.help.window();
        QVERIFY(document && document->isVisible());
        QWidget* help = document->window();
        QVERIFY(area.contains(help->frameGeometry()));
        QVERIFY((help->frameGeometry().center() - s.main().frameGeometry().center()).manhattanLength() <= 2);

        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
    }

    void aMissingHelpDocumentIsNotReported() {
        Started s({"Backup"});
        s.c().mnuContents->trigger();
        QVERIFY(s.app.dialogs.messages.isEmpty());
        QVERIFY(!s.app.help.window() || !s.app.help.window()->isVisible());
    }

    void aboutShowsNameAndVersion() {
        Started s({"Backup"});
        s.c().mnuAbout->trigger();
        frmAbout* about = s.app.windows->find<frmAbout>();
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->findChild<QLabel*>("lblProduct")->text(), QStringLiteral("Tickwell"));
        QCOMPARE(about->findChild<QLabel*>("lblVersion")->text(), QStringLiteral("Version " TICKWELL_VERSION));
        QTest::mouseClick(about->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        QVERIFY(!about->isVisible());
    }

    void escClosesTheAboutBox() {
        Started s({"Backup"});
        s.c().mnuAbout->trigger();
        frmAbout* about = s.app.windows->find<frmAbout>();
        QVERIFY(QTest::qWaitForWindowActive(about));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about, Qt::Key_Escape);
        QVERIFY(!about->isVisible());
        s.c().mnuAbout->trigger();
        QVERIFY(about->isVisible());
    }

    void endTaskAsksTheMacroToStop() {
        Started s({"Backup"});
        s.c().mnuEndTask->setEnabled(true);
        s.c().mnuEndTask->trigger();
        QVERIFY(s.app.state->EndTaskRequested);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
