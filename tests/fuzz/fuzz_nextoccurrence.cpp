// Fuzz target: AdvanceNextOccurrence on arbitrary stored field values.
// Input: FREQ, INTERVAL, NEXTDATE, NEXTTIME and LASTRESULT as stored, separated by zero bytes;
// each value's first byte chooses its storage (0 NULL, 1 text, 2 integer, 3 real, else text of
// all its bytes).
// Property: the step either raises StoreError and assigns nothing, or, for one of the eleven
// codes, moves the task to a moment not earlier than the stored one: "ON" alone moves one minute
// back and marks the task spent. An unknown code leaves the record as it is.

#include "platform/database.h"
#include "platform/errors.h"
#include "scheduler/nextoccurrence.h"
#include "store/taskrecord.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Store {
    QTemporaryDir folder{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tickwell-fuzz-XXXXXX")
                                                                   : QDir::tempPath() + QStringLiteral("/tickwell-fuzz-XXXXXX")};
    std::unique_ptr<tw::Database> db;
    std::unique_ptr<tw::TableCursor> cursor;

    Store()
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("tasks16.mdb"));
        tw::createTaskDatabase(path);
        db = tw::Database::open(path);
        // Speed only: nothing here needs to survive a crash.
        sqlite3_exec(db->handle(), "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
        cursor = db->openTable(QStringLiteral("Tasks"));
        tw::TaskRecord record;
        record.TASKNAME = QStringLiteral("fuzz");
        tw::addTaskRecord(*cursor, record);
        cursor->moveFirst();
    }
};

QVariant storedValue(const QByteArray& part)
{
    if (part.isEmpty())
        return QVariant();
    const QByteArray rest = part.mid(1);
    switch (static_cast<unsigned char>(part.at(0))) {
    case 0:
        return QVariant();
    case 1:
        return QString::fromUtf8(rest);
    case 2:
        return rest.toLongLong();
    case 3:
        return rest.toDouble();
    default:
        return QString::fromUtf8(part);
    }
}

QDateTime momentOf(const QVariant& date, const QVariant& time)
{
    return QDateTime(tw::storedDate(date), tw::storedTime(time), Qt::UTC);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Store store;
    tw::TableCursor& cursor = *store.cursor;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const char* fields[] = {tw::field::FREQ, tw::field::INTERVAL, tw::field::NEXTDATE, tw::field::NEXTTIME,
                            tw::field::LASTRESULT};
    cursor.moveFirst();
    cursor.edit();
    for (qsizetype i = 0; i < 5; ++i)
        cursor.setValue(QString::fromLatin1(fields[i]), storedValue(parts.value(i)));
    cursor.update();

    cursor.moveFirst();
    cursor.edit();
    const QString freq = tw::textField(cursor, QStringLiteral("FREQ"));
    const QVariant date = cursor.value(QStringLiteral("NEXTDATE"));
    const QVariant time = cursor.value(QStringLiteral("NEXTTIME"));
    const QVariant lastResult = cursor.value(QStringLiteral("LASTRESULT"));
    try {
        tw::AdvanceNextOccurrence(cursor);
    } catch (const tw::StoreError&) {
        // Nothing assigned: the edit still reads the stored values.
        if (cursor.value(QStringLiteral("NEXTDATE")) != date || cursor.value(QStringLiteral("NEXTTIME")) != time ||
            cursor.value(QStringLiteral("LASTRESULT")) != lastResult)
            std::abort();
        cursor.cancelUpdate();
        return 0;
    }
    const QVariant newDate = cursor.value(QStringLiteral("NEXTDATE"));
    const QVariant newTime = cursor.value(QStringLiteral("NEXTTIME"));
    if (!tw::isFrequencyCode(freq)) {
        if (newDate != date || newTime != time)
            std::abort();
    } else {
        // The step's values must have a stored form: a real date and time.
        const QDateTime before = momentOf(date, time);
        const QDateTime after(newDate.toDate(), newTime.toTime(), Qt::UTC);
        if (!after.isValid() || !before.isValid())
            std::abort();
        if (freq == QLatin1String(tw::freq::Once)) {
            if (newDate.toDate() != before.date() || newTime.toTime() != before.time().addSecs(-60) ||
                cursor.value(QStringLiteral("LASTRESULT")).toInt() != tw::kResultOnceDone)
                std::abort();
        } else if (after < before) {
            std::abort();
        }
        // What the step assigned can be stored.
        cursor.update();
        return 0;
    }
    cursor.cancelUpdate();
    return 0;
}
