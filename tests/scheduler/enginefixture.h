#pragma once
// The scheduler engine alone, with no window: a temporary program folder, the settable clock,
// the program-control and sound doubles, and an observer that records what it is told.

#include "platform/clock.h"
#include "recordingprograms.h"
#include "recordingsound.h"
#include "scheduler/engine.h"
#include "scheduler/runobserver.h"
#include "store/programstate.h"
#include "storedrecords.h"

#include <QStringList>
#include <functional>

namespace tw::test {

// Every call as one line of text, plus the arguments the tests look at more closely.
class RecordingObserver : public RunObserver {
public:
    void scanStarted(const QTime& time) override { note(QStringLiteral("scan ") + time.toString(QStringLiteral("hh:mm:ss"))); }
    void busy(bool on) override { note(on ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void selectionCommandsEnabled(bool on) override { note(QStringLiteral("commands %1").arg(on ? "on" : "off")); }
    void taskListEnabled(bool on) override { note(QStringLiteral("list %1").arg(on ? "on" : "off")); }
    void caption(const QString& text) override {
        captions << text;
        note(QStringLiteral("caption ") + text);
    }
    void endTaskEnabled(bool on) override { note(QStringLiteral("end task %1").arg(on ? "on" : "off")); }
    void waitSecondsCounted(int) override {}
    void waitSecondsCleared() override {}
    void showReminder(const ReminderText& r) override {
        reminders << r;
        note(QStringLiteral("reminder ") + r.subject);
    }
    void advanceStarting(AdvanceKind) override {}
    void taskAdvanced(AdvanceKind, const QString& name, const QDate& date, const QTime& time) override {
        note(QStringLiteral("advanced %1 %2 %3").arg(name, date.toString(Qt::ISODate), time.toString(QStringLiteral("hh:mm"))));
    }
    void missedTasksFound(const QList<MissedTask>& tasks) override {
        missed = tasks;
        note(QStringLiteral("missed %1").arg(tasks.size()));
    }
    int missedRowCount() override { return int(rows.size()); }
    std::optional<MissedTask> missedRow(int row) override {
        if (row < 0 || row >= rows.size())
            return std::nullopt;
        return rows[row];
    }
    void missedRowAdvanced(int row, const QString& date, const std::optional<QString>& time) override {
        rows[row].date = date;
        if (time)
            rows[row].time = *time;
        note(QStringLiteral("row %1 advanced").arg(row));
    }
    void showError(const QString& text, const QString& title) override {
        errors << text;
        note(QStringLiteral("error ") + title);
        if (onError)
            onError(text);
    }

    bool saw(const QString& line) const { return calls.contains(line); }

    QStringList calls;
    QStringList captions;
    QStringList errors;
    QList<ReminderText> reminders;
    QList<MissedTask> missed;
    // The missed-task list that Advance All walks.
    QList<MissedTask> rows;
    // Called while an error is "on screen", before showError returns.
    std::function<void(const QString&)> onError;

private:
    void note(const QString& line) { calls << line; }
};

inline const QDate kEngineToday(2026, 12, 21);

class EngineFixture {
public:
    explicit EngineFixture(const QList<TaskRecord>& records = {})
        : clock(QDateTime(kEngineToday, QTime(10, 30, 5))),
          state(folder.path(), Seams{nullptr, &clock, &programs, nullptr, &sound}),
          engine(state) {
        for (const TaskRecord& r : records)
            folder.add(r);
        engine.setObserver(&observer);
        state.ScanIntervalMs = 600000;
        engine.Timer1().setInterval(state.ScanIntervalMs);
    }
    void at(const QTime& time, const QDate& date = kEngineToday) { clock.set(QDateTime(date, time)); }

    TaskRecord stored(const QString& name) const { return storedTask(folder, name); }
    QStringList log() const { return logLines(folder); }

    TaskFolder folder;
    SettableClock clock;
    RecordingPrograms programs;
    RecordingSound sound;
    ProgramState state;
    SchedulerEngine engine;
    RecordingObserver observer;
};

} // namespace tw::test
