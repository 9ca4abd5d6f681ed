#pragma once
// Shared pieces of the scheduler tests: the started program with a scan of its own, reading
// records and log lines back, and a fast stand-in for the one-second ticks of tmrWait.

#include "appfixture.h"
#include "storedrecords.h"

#include "ui_frmMain.h"

#include "platform/database.h"
#include "scheduler/scanloop.h"
#include "store/taskrecord.h"
#include "views/frmMain.h"

#include <QTimer>
#include <QtTest>

namespace tw::test {

// Dates and times in the US forms of the C locale.
inline void useCLocale() { qputenv("LC_ALL", "C"); }

// The program started on a folder holding `records`, with the clock at 10:30:05 AM on
// December 21, 2026 and a scan timer that stays out of the way.
class SchedulerFixture : public AppFixture {
public:
    explicit SchedulerFixture(const QList<TaskRecord>& records = {}) {
        for (const TaskRecord& r : records)
            folder.add(r);
        if (!start())
            qFatal("the start-up sequence failed");
        state->ScanIntervalMs = 600000;
        main().Timer1().setInterval(state->ScanIntervalMs);
    }
    void tick() { engine->tick(); }
    Ui::frmMain& c() { return main().controls(); }
    void at(const QTime& time, const QDate& date = QDate(2026, 12, 21)) { clock.set(QDateTime(date, time)); }
};

// Delivers the ticks of tmrWait at once while it runs (interval 1000), so that waits of
// minutes pass in moments: like a real second, each tick comes only after the wait has shown
// the count so far in lblSeconds. `beforeTick` is called before each tick.
class FastSeconds : public QObject {
public:
    FastSeconds(frmMain& main, ProgramState& state) : main_(main), state_(state) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (main_.tmrWait().interval() != 1000 ||
                main_.controls().lblSeconds->text() != QStringLiteral("[%1]").arg(state_.WaitSeconds))
                return;
            if (beforeTick)
                beforeTick();
            emit main_.tmrWait().timeout();
        });
        timer_.start(0);
    }
    std::function<void()> beforeTick;

private:
    frmMain& main_;
    ProgramState& state_;
    QTimer timer_;
};

// A procedure with a macro: MACRO1..MACRO5 "k1".."k5", the given pauses in seconds.
inline TaskRecord macroTask(const QString& name, const QStringList& pauses) {
    TaskRecord r = procedure(name);
    r.ISMACRO = true;
    for (int k = 0; k < 5; ++k)
        r.MACRO[k] = QStringLiteral("k%1").arg(k + 1);
    for (int k = 0; k < 4; ++k) {
        r.PAUSE[k] = pauses.value(k, QStringLiteral("0"));
        r.MINSEC[k] = 2;
    }
    return r;
}

} // namespace tw::test
