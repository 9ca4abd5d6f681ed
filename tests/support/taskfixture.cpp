#include "taskfixture.h"

#include "platform/paths.h"

#include <QFile>
#include <QTextStream>

namespace tw::test {

TaskFolder::TaskFolder(bool withDatabase) {
    if (!dir_.isValid())
        qFatal("cannot create a temporary folder");
    if (withDatabase)
        createTaskDatabase(databasePath());
}

QString TaskFolder::databasePath() const { return file(paths::kDatabaseFile); }
QString TaskFolder::settingsPath() const { return file(paths::kSettingsFile); }
QString TaskFolder::file(const char* name) const { return paths::inFolder(path(), name); }

void TaskFolder::add(const TaskRecord& record) {
    auto db = Database::open(databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    addTaskRecord(*cursor, record);
}

void TaskFolder::addNamed(const QStringList& names) {
    auto db = Database::open(databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    for (const QString& name : names)
        addTaskRecord(*cursor, procedure(name));
}

QStringList TaskFolder::names() const {
    auto db = Database::open(databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    QStringList result;
    for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
        result << textField(*cursor, field::TASKNAME);
    return result;
}

void TaskFolder::writeSettings(const QStringList& lines) const {
    QFile f(settingsPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write Settings.ini");
    QTextStream out(&f);
    out << "[All Tasks]\r\n";
    for (const QString& line : lines)
        out << line << "\r\n";
}

TaskRecord procedure(const QString& name, const QString& freqCode, int interval) {
    TaskRecord r;
    r.TASKNAME = name;
    r.CMDLINE = QStringLiteral("/bin/true");
    r.FREQ = freqCode;
    r.INTERVAL = interval;
    r.FIRSTDATE = QDate(2026, 12, 21);
    r.FIRSTTIME = QTime(10, 30);
    r.NEXTDATE = QDate(2026, 12, 21);
    r.NEXTTIME = QTime(10, 30);
    r.LASTTRY = QDate(2026, 12, 20);
    r.CREATEDATE = QDate(2026, 12, 20);
    return r;
}

TaskRecord reminder(const QString& name, const QString& freqCode, const QDate& date, const QTime& time, int lastResult) {
    TaskRecord r = procedure(name, freqCode, 1);
    r.TYPE = kReminderType;
    r.CMDLINE = QStringLiteral("N/A");
    r.NEXTDATE = date;
    r.NEXTTIME = time;
    r.LASTRESULT = lastResult;
    return r;
}

} // namespace tw::test
