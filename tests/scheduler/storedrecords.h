#pragma once
// Reading what a run left behind: the stored records and the activity log's lines.

#include "platform/database.h"
#include "store/taskrecord.h"
#include "taskfixture.h"

#include <QFile>
#include <QStringList>

namespace tw::test {

// The stored record named `name` (the first of that name).
inline TaskRecord storedTask(const TaskFolder& folder, const QString& name) {
    auto db = Database::open(folder.databasePath());
    auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
    for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext())
        if (textField(*cursor, field::TASKNAME) == name)
            return readTaskRecord(*cursor);
    qFatal("no such task");
}

// TickLog.log as lines (without their CR LF); empty when it does not exist.
inline QStringList logLines(const TaskFolder& folder) {
    QFile f(folder.file("TickLog.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

} // namespace tw::test
