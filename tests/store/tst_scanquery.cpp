// The scan's narrowed reads against the full walk: over generated tables of stored values in
// every form a record may hold, the due and missed tests pick exactly the same records from
// what the narrowed walks visit as from the whole table, with and without the index.

#include "platform/database.h"
#include "scheduler/nextoccurrence.h"
#include "scheduler/scanloop.h"
#include "store/scanquery.h"
#include "store/taskrecord.h"

#include <sqlite3.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace tw;

namespace {

// A stored value: text, a whole number, a real number, a blob or NULL.
struct Stored {
    enum Kind { Null, Text, Integer, Real, Blob } kind = Null;
    QByteArray text;
    qint64 integer = 0;
    double real = 0;
};
Stored text(const char* t) { return {Stored::Text, QByteArray(t), 0, 0}; }
Stored whole(qint64 n) { return {Stored::Integer, {}, n, 0}; }
Stored real(double d) { return {Stored::Real, {}, 0, d}; }
Stored blob(const char* t) { return {Stored::Blob, QByteArray(t), 0, 0}; }
Stored null() { return {}; }

void bind(sqlite3_stmt* stmt, int index, const Stored& v) {
    switch (v.kind) {
    case Stored::Text:
        sqlite3_bind_text(stmt, index, v.text.constData(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        break;
    case Stored::Integer:
        sqlite3_bind_int64(stmt, index, v.integer);
        break;
    case Stored::Real:
        sqlite3_bind_double(stmt, index, v.real);
        break;
    case Stored::Blob:
        sqlite3_bind_blob(stmt, index, v.text.constData(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        break;
    case Stored::Null:
        sqlite3_bind_null(stmt, index);
        break;
    }
}

// Dates near the moments below in the stored form and in the other forms a record may hold.
QVector<Stored> datePool() {
    QVector<Stored> pool;
    for (const char* d : {"2026-12-22", "2026-12-21", "2026-12-23", "2026-11-22", "2025-12-22", "2027-01-01", "2026-12-31",
                          "2026-01-05", "2026-01-04", "2026-01-06", "2025-01-05", "2026-02-05", "1999-01-01", "9999-12-31",
                          "2027-03-28", "2027-03-27", "2027-03-29"})
        pool << text(d);
    for (const char* d : {"2026/12/22", "2026.12.22", "2026-12/22", "2026/01/05", "2026-12-22T10:00:00", "2026-12-22 x",
                          "2026-01-05T23:59", "2026-12-2", "2026-12-223", "12/22/26", "1/5/26", "someday", "", "2026",
                          "2026-12", "2026-12-", " 2026-12-22", "2026-1-05", "2026-12-22\n", "2026,12,22", "2026-12,22",
                          "2026-13-01", "2026-02-30", "2025/11/30", "0000-00-00"})
        pool << text(d);
    pool << null() << whole(20261222) << real(2026.5) << blob("2026-12-22") << blob("2026-01-05");
    return pool;
}

QVector<Stored> timePool() {
    QVector<Stored> pool;
    for (const char* t : {"10:30:00", "10:30:59", "10:31:00", "10:29:59", "22:30:00", "00:00:00", "23:59:59", "23:59:00",
                          "23:58:00", "10:30:05", "10:30:06", "00:00:01", "02:30:00", "02:00:00", "02:59:00", "03:00:00"})
        pool << text(t);
    for (const char* t : {"10:30", "10:30:00.5", "1030", "10.30.00", "10:30:xx", "ab:cd:ef", "", "10:30:00 PM", " 10:30:00",
                          "24:00:00", "10:60:00", "23:59", "10:3:00", "00:00"})
        pool << text(t);
    pool << null() << whole(1030) << real(10.5) << blob("10:30:00");
    return pool;
}

QVector<Stored> disabledPool() {
    return {whole(0), whole(0), whole(0), whole(1), whole(2), whole(-1), null(), text("1"), text("0"), text("true"),
            text("yes"), text("no"), text(" 1 "), real(0.0), real(1.5), real(0.4)};
}

QVector<Stored> freqPool() { return {text("ON"), text("DA"), text("MN"), text("on"), text(" ON"), null(), text("")}; }

QVector<Stored> lastResultPool() {
    return {whole(-1), whole(0), whole(1), null(), text("0"), text("-1"), text("x"), real(0.0), real(-1.0), whole(2)};
}

// Fills a new task database in `folder` with `rows` records of values drawn from the pools.
QString generateTable(const QTemporaryDir& folder, quint32 seed, int rows, bool indexed) {
    const QString path = folder.filePath(QStringLiteral("tasks%1%2.mdb").arg(seed).arg(indexed ? "i" : ""));
    createTaskDatabase(path);
    auto db = Database::open(path);
    if (indexed)
        ensureScanIndex(*db);
    QRandomGenerator random(seed);
    const auto pick = [&random](const QVector<Stored>& pool) { return pool[random.bounded(static_cast<int>(pool.size()))]; };
    const QVector<Stored> dates = datePool(), times = timePool(), flags = disabledPool(), freqs = freqPool(),
                          results = lastResultPool();
    sqlite3* h = db->handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Tasks (TASKNAME, NEXTDATE, NEXTTIME, DISABLED, FREQ, LASTRESULT) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray name = "Task " + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        bind(insert, 2, pick(dates));
        bind(insert, 3, pick(times));
        bind(insert, 4, pick(flags));
        bind(insert, 5, pick(freqs));
        bind(insert, 6, pick(results));
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("cannot insert a generated task");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return path;
}

using Rule = std::function<bool(const TableCursor&, const QDateTime&)>;

// The keys of the records that `rule` picks at `now`, walking from wherever `start` puts the
// cursor; with `visited`, how many records the walk read.
QList<qint64> picked(TableCursor& cursor, const std::function<void()>& start, const Rule& rule, const QDateTime& now,
                     int* visited = nullptr) {
    QList<qint64> keys;
    int count = 0;
    for (start(); !cursor.eof(); cursor.moveNext()) {
        ++count;
        if (rule(cursor, now))
            keys << cursor.currentId();
    }
    if (visited)
        *visited = count;
    return keys;
}

const QList<QDateTime>& moments() {
    static const QList<QDateTime> list{
        QDateTime(QDate(2026, 12, 22), QTime(10, 30, 5)),      QDateTime(QDate(2026, 12, 22), QTime(10, 30, 59, 900)),
        QDateTime(QDate(2026, 12, 22), QTime(22, 30, 0)),      QDateTime(QDate(2026, 12, 22), QTime(0, 0, 0)),
        QDateTime(QDate(2026, 1, 5), QTime(23, 59, 30)),       QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)),          QDateTime(QDate(2026, 2, 28), QTime(12, 0)),
        // The first minute after the clock skipped an hour (Europe/Berlin, see main()).
        QDateTime(QDate(2027, 3, 28), QTime(3, 0, 5)),
    };
    return list;
}

} // namespace

class ScanQueryTest : public QObject {
    Q_OBJECT
private slots:
    void narrowedWalksPickWhatTheFullWalkPicks_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("indexed");
        for (quint32 seed : {1u, 2u, 3u, 4u}) {
            QTest::newRow(qPrintable(QStringLiteral("seed %1, indexed").arg(seed))) << seed << true;
            QTest::newRow(qPrintable(QStringLiteral("seed %1, no index").arg(seed))) << seed << false;
        }
    }
    void narrowedWalksPickWhatTheFullWalkPicks() {
        QFETCH(quint32, seed);
        QFETCH(bool, indexed);
        QTemporaryDir folder;
        auto db = Database::open(generateTable(folder, seed, 3000, indexed));
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        int dueFound = 0, missedFound = 0;
        for (const QDateTime& now : moments()) {
            const QList<qint64> due = picked(*cursor, [&] { cursor->moveFirst(); }, isDue, now);
            QCOMPARE(picked(*cursor, [&] { moveToDueCandidates(*cursor, now, clockSkippedInto(now)); }, isDue, now), due);
            const QList<qint64> missed = picked(*cursor, [&] { cursor->moveFirst(); }, isMissed, now);
            QCOMPARE(picked(*cursor, [&] { moveToMissedCandidates(*cursor, now); }, isMissed, now), missed);
            dueFound += static_cast<int>(due.size());
            missedFound += static_cast<int>(missed.size());
        }
        // The zone skips an hour where the moments expect it, and the tables hold records of
        // both kinds, so the comparison says something.
        QVERIFY(clockSkippedInto(moments().last()));
        QVERIFY(dueFound > 0);
        QVERIFY(missedFound > 0);
    }

    // Records in the stored forms that are neither due nor missed are not even read.
    void recordsThatCannotBeDueAreNotVisited() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tasks16.mdb"));
        createTaskDatabase(path);
        auto db = Database::open(path);
        ensureScanIndex(*db);
        auto cursor = db->openTable(QString::fromLatin1(kTasksTable));
        const auto add = [&](const char* date, const char* time, int disabled) {
            TaskRecord r;
            r.TASKNAME = QStringLiteral("t");
            r.FREQ = QStringLiteral("DA");
            r.NEXTDATE = QDate::fromString(QString::fromLatin1(date), Qt::ISODate);
            r.NEXTTIME = QTime::fromString(QString::fromLatin1(time), Qt::ISODate);
            r.DISABLED = disabled != 0;
            addTaskRecord(*cursor, r);
        };
        add("2026-12-23", "10:30:00", 0);  // tomorrow
        add("2026-12-22", "10:31:00", 0);  // today, a minute later
        add("2026-12-22", "10:30:00", 1);  // due but disabled
        add("2026-12-22", "10:30:00", 0);  // due
        add("2027-12-22", "10:30:00", 0);  // next year
        const QDateTime now(QDate(2026, 12, 22), QTime(10, 30, 5));
        int visited = 0;
        QCOMPARE(picked(*cursor, [&] { moveToDueCandidates(*cursor, now, false); }, isDue, now, &visited).size(), 1);
        QCOMPARE(visited, 1);
        QCOMPARE(picked(*cursor, [&] { moveToMissedCandidates(*cursor, now); }, isMissed, now, &visited).size(), 1);
        QCOMPARE(visited, 1);
        // The next moveFirst walks the whole table again.
        QCOMPARE(picked(*cursor, [&] { cursor->moveFirst(); }, [](const TableCursor&, const QDateTime&) { return true; }, now)
                     .size(),
                 5);
    }
};

int main(int argc, char** argv) {
    // The zone must be in force before the first local time is computed.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QCoreApplication app(argc, argv);
    ScanQueryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scanquery.moc"
