#include "store/taskrecord.h"

#include "platform/database.h"
#include "store/textforms.h"

#include <QStringList>

#include <limits>

namespace tw {

namespace field {
QString macro(int k) { return QStringLiteral("MACRO%1").arg(k); }
QString pause(int k) { return QStringLiteral("PAUSE%1").arg(k); }
QString minsec(int k) { return QStringLiteral("MINSEC%1").arg(k); }
} // namespace field

bool isFrequencyCode(const QString& code) {
    static const QStringList codes = {freq::Minutes, freq::Once,    freq::Hourly,   freq::Daily,
                                      freq::Weekly,  freq::Weekdays, freq::Weekends, freq::BiWeekly,
                                      freq::Monthly, freq::Quarterly, freq::Yearly};
    return codes.contains(code);
}

namespace {

// The columns of the database contract, with their storage forms and defaults.
struct ColumnDefinition {
    const char* name;
    const char* declaration;
};

const ColumnDefinition kTaskColumns[] = {
    {field::TASKNAME, "TEXT"},       {field::TYPE, "INTEGER"},          {field::DETAIL, "TEXT"},
    {field::CMDLINE, "TEXT"},        {field::WINDOWSTATE, "INTEGER DEFAULT 1"}, {field::DISABLED, "INTEGER DEFAULT 0"},
    {field::FREQ, "TEXT"},           {field::INTERVAL, "INTEGER"},      {field::FIRSTDATE, "TEXT"},
    {field::FIRSTTIME, "TEXT"},      {field::NEXTDATE, "TEXT"},         {field::NEXTTIME, "TEXT"},
    {field::LASTTRY, "TEXT"},        {field::LASTRESULT, "INTEGER"},    {field::CREATEDATE, "TEXT"},
    {field::ISMACRO, "INTEGER DEFAULT 0"},
    {"MACRO1", "TEXT"},    {"MACRO2", "TEXT"},    {"MACRO3", "TEXT"},    {"MACRO4", "TEXT"},    {"MACRO5", "TEXT"},
    {"PAUSE1", "TEXT"},    {"PAUSE2", "TEXT"},    {"PAUSE3", "TEXT"},    {"PAUSE4", "TEXT"},
    {"MINSEC1", "INTEGER"}, {"MINSEC2", "INTEGER"}, {"MINSEC3", "INTEGER"}, {"MINSEC4", "INTEGER"},
};

} // namespace

QString tasksTableSchema() {
    QStringList columns{QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const ColumnDefinition& c : kTaskColumns)
        columns << QString::fromLatin1(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.declaration);
    return QStringLiteral("CREATE TABLE Tasks (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList completeTasksTable(Database& db) {
    const QStringList present = db.openTable(QString::fromLatin1(kTasksTable))->fieldNames();
    QStringList added;
    for (const ColumnDefinition& c : kTaskColumns) {
        const QString name = QString::fromLatin1(c.name);
        if (present.contains(name, Qt::CaseInsensitive))
            continue;
        db.addColumn(QString::fromLatin1(kTasksTable), name, QString::fromLatin1(c.declaration));
        added << name;
    }
    return added;
}

void createTaskDatabase(const QString& path) { Database::create(path, tasksTableSchema()); }

namespace {
QVariant nullIfEmpty(const QVariant& v) {
    if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QVariant();
    return v;
}
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
QVariant timeOrNull(const QTime& t) { return t.isValid() ? QVariant(t) : QVariant(); }
} // namespace

void addTaskRecord(TableCursor& cursor, const TaskRecord& r) {
    cursor.addNew();
    cursor.setValue(field::TASKNAME, r.TASKNAME);
    cursor.setValue(field::TYPE, nullIfEmpty(r.TYPE));
    cursor.setValue(field::DETAIL, nullIfEmpty(r.DETAIL));
    cursor.setValue(field::CMDLINE, nullIfEmpty(r.CMDLINE));
    if (!nullIfEmpty(r.WINDOWSTATE).isNull())
        cursor.setValue(field::WINDOWSTATE, r.WINDOWSTATE);
    cursor.setValue(field::DISABLED, r.DISABLED ? 1 : 0);
    cursor.setValue(field::FREQ, nullIfEmpty(r.FREQ));
    cursor.setValue(field::INTERVAL, nullIfEmpty(r.INTERVAL));
    cursor.setValue(field::FIRSTDATE, dateOrNull(r.FIRSTDATE));
    cursor.setValue(field::FIRSTTIME, timeOrNull(r.FIRSTTIME));
    cursor.setValue(field::NEXTDATE, dateOrNull(r.NEXTDATE));
    cursor.setValue(field::NEXTTIME, timeOrNull(r.NEXTTIME));
    cursor.setValue(field::LASTTRY, dateOrNull(r.LASTTRY));
    cursor.setValue(field::LASTRESULT, r.LASTRESULT);
    cursor.setValue(field::CREATEDATE, dateOrNull(r.CREATEDATE));
    cursor.setValue(field::ISMACRO, r.ISMACRO ? 1 : 0);
    for (int k = 1; k <= 5; ++k)
        cursor.setValue(field::macro(k), nullIfEmpty(r.MACRO[k - 1]));
    for (int k = 1; k <= 4; ++k) {
        cursor.setValue(field::pause(k), r.PAUSE[k - 1]);
        cursor.setValue(field::minsec(k), r.MINSEC[k - 1]);
    }
    cursor.update();
}

TaskRecord readTaskRecord(const TableCursor& c) {
    TaskRecord r;
    r.TASKNAME = textField(c, field::TASKNAME);
    r.TYPE = c.value(field::TYPE);
    r.DETAIL = c.value(field::DETAIL);
    r.CMDLINE = textField(c, field::CMDLINE);
    r.WINDOWSTATE = c.value(field::WINDOWSTATE);
    r.DISABLED = flagField(c, field::DISABLED);
    r.FREQ = textField(c, field::FREQ);
    r.INTERVAL = c.value(field::INTERVAL);
    r.FIRSTDATE = c.value(field::FIRSTDATE).toDate();
    r.FIRSTTIME = c.value(field::FIRSTTIME).toTime();
    r.NEXTDATE = c.value(field::NEXTDATE).toDate();
    r.NEXTTIME = c.value(field::NEXTTIME).toTime();
    r.LASTTRY = c.value(field::LASTTRY).toDate();
    r.LASTRESULT = c.value(field::LASTRESULT).toInt();
    r.CREATEDATE = c.value(field::CREATEDATE).toDate();
    r.ISMACRO = flagField(c, field::ISMACRO);
    for (int k = 1; k <= 5; ++k)
        r.MACRO[k - 1] = c.value(field::macro(k));
    for (int k = 1; k <= 4; ++k) {
        r.PAUSE[k - 1] = textField(c, field::pause(k));
        r.MINSEC[k - 1] = c.value(field::minsec(k)).toInt();
    }
    return r;
}

namespace {
// The number written by the digits text[from, from + count), or -1.
int digitsAt(const QString& text, qsizetype from, qsizetype count) {
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}
} // namespace

QDate storedDate(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-'))
            return QDate(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    }
    return stored.toDate();
}

QTime storedTime(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':'))
            return QTime(digitsAt(text, 0, 2), digitsAt(text, 3, 2), digitsAt(text, 6, 2));
    }
    return stored.toTime();
}

QString storedDateText(const QVariant& stored) {
    const QDate date = storedDate(stored);
    return date.isValid() ? textforms::shortDate(date) : stored.toString();
}

QString storedTimeText(const QVariant& stored) {
    const QTime time = storedTime(stored);
    return time.isValid() ? textforms::longTime(time) : stored.toString();
}

QDate enteredDate(const QString& shown, const QDate& today) {
    const std::optional<QDate> date = textforms::parseDate(shown, today);
    if (!date)
        throw StoreError("Not a date: " + shown.toStdString());
    return *date;
}

QTime enteredTime(const QString& shown) {
    const std::optional<QTime> time = textforms::parseTime(shown);
    if (!time)
        throw StoreError("Not a time: " + shown.toStdString());
    return *time;
}

QDate dateField(const TableCursor& cursor, const QString& name) {
    const QDate d = storedDate(cursor.value(name));
    if (!d.isValid())
        throw StoreError((QStringLiteral("The field ") + name + QStringLiteral(" holds no valid date")).toStdString());
    return d;
}

QTime timeField(const TableCursor& cursor, const QString& name) {
    const QTime t = storedTime(cursor.value(name));
    if (!t.isValid())
        throw StoreError((QStringLiteral("The field ") + name + QStringLiteral(" holds no valid time")).toStdString());
    return t;
}

int integerField(const TableCursor& cursor, const QString& name) {
    const QVariant v = cursor.value(name);
    bool ok = false;
    qlonglong n = 0;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        n = v.toLongLong(&ok);
    } else if (!v.isNull()) {
        n = v.toString().trimmed().toLongLong(&ok);
    }
    // A number beyond 32 bits is no interval or count, however it would be cut.
    ok = ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    if (!ok)
        throw StoreError((QStringLiteral("The field ") + name + QStringLiteral(" holds no whole number")).toStdString());
    return static_cast<int>(n);
}

QString textField(const TableCursor& cursor, const QString& name) {
    const QVariant v = cursor.value(name);
    return v.isNull() ? QString() : v.toString();
}

bool flagField(const TableCursor& cursor, const QString& name) {
    const QVariant v = cursor.value(name);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        return s.toLongLong() != 0;
    }
    return v.toLongLong() != 0;
}

bool isReminder(const TableCursor& cursor) {
    bool ok = false;
    const int type = cursor.value(field::TYPE).toInt(&ok);
    return ok && type == kReminderType;
}

} // namespace tw
