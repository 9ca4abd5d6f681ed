// The engine's observers as one: every call reaches the listeners before the windows, so a
// listener hears of a message before the windows wait for its answer; only the windows answer
// the engine's questions; a listener that leaves hears nothing more.

#include "platform/clock.h"
#include "scheduler/engine.h"
#include "scheduler/observergroup.h"
#include "store/programstate.h"

#include <QtTest>

using namespace tw;

namespace {

// Notes each call it hears in a log shared with the others.
class Noting : public RunListener {
public:
    Noting(QString name, QStringList& log, int rows = 0) : name_(std::move(name)), log_(log), rows_(rows) {}
    void showError(const QString& text, const QString&) override { log_ << name_ + QStringLiteral(": ") + text; }
    void busy(bool busy) override {
        log_ << name_ + QStringLiteral(": busy %1").arg(busy);
        if (onBusy)
            onBusy();
    }
    int missedRowCount() override { return rows_; }
    std::optional<MissedTask> missedRow(int row) override {
        return MissedTask{name_, QString(), QString(), row};
    }
    std::function<void()> onBusy;

private:
    QString name_;
    QStringList& log_;
    int rows_;
};

} // namespace

class TestObserverGroup : public QObject {
    Q_OBJECT
private slots:
    void listenersHearFirstAndTheWindowsAnswer() {
        QStringList log;
        Noting windows(QStringLiteral("windows"), log, 3);
        Noting tray(QStringLiteral("tray"), log, 7);
        ObserverGroup group;
        group.setPrimary(&windows);
        group.addListener(&tray);
        group.addListener(&tray);  // once is enough

        group.showError(QStringLiteral("failed"), QStringLiteral("File Not Found"));
        QCOMPARE(log, QStringList({"tray: failed", "windows: failed"}));
        QCOMPARE(group.missedRowCount(), 3);
        QCOMPARE(group.missedRow(1)->name, QStringLiteral("windows"));

        log.clear();
        group.removeListener(&tray);
        group.busy(false);
        QCOMPARE(log, QStringList({"windows: busy 0"}));
    }

    // A listener that leaves while it is told does not stop the call reaching the rest.
    void leavingWhileToldIsSafe() {
        QStringList log;
        Noting windows(QStringLiteral("windows"), log);
        Noting first(QStringLiteral("first"), log);
        Noting second(QStringLiteral("second"), log);
        ObserverGroup group;
        group.setPrimary(&windows);
        group.addListener(&first);
        group.addListener(&second);
        first.onBusy = [&] { group.removeListener(&first); };
        group.busy(true);
        group.busy(false);
        QCOMPARE(log, QStringList({"first: busy 1", "second: busy 1", "windows: busy 1", "second: busy 0",
                                   "windows: busy 0"}));
    }

    // The engine's error path reaches a listener it was given.
    void engineTellsItsListeners() {
        SettableClock clock(QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
        Seams seams;
        seams.clock = &clock;
        ProgramState state(QDir::tempPath(), seams);
        SchedulerEngine engine(state);
        QStringList log;
        Noting windows(QStringLiteral("windows"), log);
        Noting tray(QStringLiteral("tray"), log);
        engine.setObserver(&windows);
        engine.addListener(&tray);
        engine.showErrorWhenIdle(QStringLiteral("failed"), QStringLiteral("Tickwell"));
        QCOMPARE(log, QStringList({"tray: failed", "windows: failed"}));
        engine.removeListener(&tray);
        engine.showErrorWhenIdle(QStringLiteral("again"), QStringLiteral("Tickwell"));
        QCOMPARE(log.last(), QStringLiteral("windows: again"));
        QCOMPARE(log.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestObserverGroup)
#include "tst_observergroup.moc"
