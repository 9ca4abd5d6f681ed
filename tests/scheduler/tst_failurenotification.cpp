// A run that fails while the main window is out of sight also reaches the desktop's
// notification service (a recording one on a private session bus): one notification with the
// message's title and its text, which names the task and the cause. The message box is shown
// as ever; without a notification service nothing else changes.

#include "recordingnotifications.h"
#include "schedulerfixture.h"
#include "sessionbus.h"

#include "app/failurenotifier.h"
#include "platform/notifications.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

TaskRecord dueNow(const QString& name) {
    TaskRecord r = procedure(name);
    r.CMDLINE = QStringLiteral("/no/such/program");
    r.NEXTDATE = QDate(2026, 12, 21);
    r.NEXTTIME = QTime(10, 30);
    return r;
}

enum class Sight { Shown, Minimised, Hidden };

void put(frmMain& main, Sight sight) {
    switch (sight) {
    case Sight::Shown:
        main.showNormal();
        break;
    case Sight::Minimised:
        main.showMinimized();
        break;
    case Sight::Hidden:
        main.hide();
        break;
    }
}

// The messages name the task and, after a blank line, the cause the program control gave
// ("start failed" from the test's double).
const char* kNotFound =
    "Tickwell couldn't find the file that was to be launched for task: 'Nightly backup'.  Please check to make "
    "sure this task has a valid path and filename\n\nstart failed";
const char* kOther = "There was an error while performing the task: 'Nightly backup'.  The task may have been "
                     "terminated prematurely by an external source.\n\nstart failed";

} // namespace

Q_DECLARE_METATYPE(Sight)
Q_DECLARE_METATYPE(LaunchFailure)

class TestFailureNotification : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void failedScanIsNotifiedOutOfSight_data() {
        QTest::addColumn<Sight>("sight");
        QTest::addColumn<LaunchFailure>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notified");
        QTest::newRow("hidden, file not found")
            << Sight::Hidden << LaunchFailure::FileNotFound << "File Not Found" << kNotFound << true;
        QTest::newRow("minimised, file not found")
            << Sight::Minimised << LaunchFailure::FileNotFound << "File Not Found" << kNotFound << true;
        QTest::newRow("minimised, other") << Sight::Minimised << LaunchFailure::Other << "Tickwell" << kOther << true;
        QTest::newRow("shown") << Sight::Shown << LaunchFailure::FileNotFound << "File Not Found" << kNotFound << false;
    }
    void failedScanIsNotifiedOutOfSight() {
        QFETCH(Sight, sight);
        QFETCH(LaunchFailure, failure);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, notified);
        RecordingNotifications service({QStringLiteral("body")});
        SchedulerFixture f({dueNow(QStringLiteral("Nightly backup"))});
        DBusNotifications notifications;
        FailureNotifier notifier(*f.engine, f.main(), notifications);
        f.programs.startFailure = failure;
        put(f.main(), sight);

        f.tick();

        // The error path is unchanged: its one message box, with the same title and text.
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().text, text);
        QCOMPARE(f.dialogs.messages.first().title, title);
        if (!notified) {
            QTest::qWait(300);
            QVERIFY(service.received.isEmpty());
            return;
        }
        QTRY_COMPARE(service.received.size(), 1);
        const ReceivedNotification& n = service.received.first();
        QCOMPARE(n.appName, QStringLiteral("Tickwell"));
        QCOMPARE(n.summary, title);
        QCOMPARE(n.body, text);
        QVERIFY(n.actions.isEmpty());
        QTest::qWait(300);
        QCOMPARE(service.received.size(), 1);
    }

    // Launch Now ends a failed run by the same path.
    void failedManualLaunchIsNotified() {
        RecordingNotifications service({QStringLiteral("body")});
        SchedulerFixture f({dueNow(QStringLiteral("Nightly backup"))});
        DBusNotifications notifications;
        FailureNotifier notifier(*f.engine, f.main(), notifications);
        f.programs.startFailure = LaunchFailure::FileNotFound;
        f.c().dblName->setCurrentIndex(f.c().dblName->model()->index(0, 0));
        f.main().showMinimized();
        f.engine->launchNow([&] { return f.main().currentListText(); });
        QCOMPARE(f.dialogs.messages.size(), 1);
        QTRY_COMPARE(service.received.size(), 1);
        QCOMPARE(service.received.first().body, QString::fromLatin1(kNotFound));
    }

    // A service that reads markup in the body gets the task's name escaped, so "<" and "&"
    // show as typed; one that does not gets the text as it is.
    void bodyShowsAsWritten_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("nameInBody");
        QTest::newRow("plain text") << QStringList{"body"} << "<b>R&D</b>";
        QTest::newRow("markup") << QStringList{"body", "body-markup"} << "&lt;b&gt;R&amp;D&lt;/b&gt;";
    }
    void bodyShowsAsWritten() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, nameInBody);
        RecordingNotifications service(capabilities);
        SchedulerFixture f({dueNow(QStringLiteral("<b>R&D</b>"))});
        DBusNotifications notifications;
        FailureNotifier notifier(*f.engine, f.main(), notifications);
        f.programs.startFailure = LaunchFailure::Other;
        f.main().hide();
        f.tick();
        QTRY_COMPARE(service.received.size(), 1);
        QCOMPARE(service.received.first().body,
                 QStringLiteral("There was an error while performing the task: '%1'.  The task may have been "
                                "terminated prematurely by an external source.\n\nstart failed")
                     .arg(nameInBody));
    }

    // A message without a title is headed "Tickwell", as its message box is.
    void untitledMessageIsHeadedTickwell() {
        RecordingNotifications service({QStringLiteral("body")});
        SchedulerFixture f;
        DBusNotifications notifications;
        FailureNotifier notifier(*f.engine, f.main(), notifications);
        f.main().hide();
        f.engine->showErrorWhenIdle(QStringLiteral("Advance All failed."), QString());
        QCOMPARE(f.dialogs.messages.size(), 1);
        QTRY_COMPARE(service.received.size(), 1);
        QCOMPARE(service.received.first().summary, QStringLiteral("Tickwell"));
        QCOMPARE(service.received.first().body, QStringLiteral("Advance All failed."));
    }

    // No notification service on the bus: the run fails as ever, and the program goes on.
    void withoutAServiceNothingElseChanges() {
        SchedulerFixture f({dueNow(QStringLiteral("Nightly backup"))});
        DBusNotifications notifications;
        FailureNotifier notifier(*f.engine, f.main(), notifications);
        f.programs.startFailure = LaunchFailure::FileNotFound;
        f.main().hide();
        f.tick();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().text, QString::fromLatin1(kNotFound));
        QTest::qWait(300);
        QVERIFY(!f.state->ScanInProgress);
        QVERIFY(f.main().Timer1().isEnabled());
        // A service that comes later hears nothing of the old failure.
        RecordingNotifications late({QStringLiteral("body")});
        QTest::qWait(300);
        QVERIFY(late.received.isEmpty());
    }
};

int main(int argc, char* argv[]) { return execOnSessionBus<QApplication, TestFailureNotification>(argc, argv); }

#include "tst_failurenotification.moc"
