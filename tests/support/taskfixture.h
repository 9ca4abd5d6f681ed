#pragma once
// A temporary program folder with a task database, for tests.

#include "platform/database.h"
#include "store/taskrecord.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tw::test {

class TaskFolder {
public:
    // Creates the folder; with `withDatabase` also an empty tasks16.mdb.
    explicit TaskFolder(bool withDatabase = true);

    QString path() const { return dir_.path(); }
    QString databasePath() const;
    QString settingsPath() const;
    QString file(const char* name) const;

    // Adds records to tasks16.mdb through a connection of its own.
    void add(const TaskRecord& record);
    void addNamed(const QStringList& names);
    // Every TASKNAME in table order.
    QStringList names() const;
    // Writes Settings.ini with these lines under [All Tasks].
    void writeSettings(const QStringList& lines) const;

private:
    QTemporaryDir dir_;
};

// A procedure record with sensible fields.
TaskRecord procedure(const QString& name, const QString& freqCode = QStringLiteral("DA"), int interval = 1);
// A reminder record (TYPE 2, CMDLINE "N/A") due at `date` and `time`.
TaskRecord reminder(const QString& name, const QString& freqCode, const QDate& date, const QTime& time,
                    int lastResult = kResultPending);

} // namespace tw::test
