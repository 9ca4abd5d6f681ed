#pragma once
// The task record: field names of the Tasks table, frequency codes and the record as a value.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <optional>

namespace tw {

class Database;
class TableCursor;

namespace field {
inline constexpr const char* TASKNAME = "TASKNAME";
inline constexpr const char* TYPE = "TYPE";
inline constexpr const char* DETAIL = "DETAIL";
inline constexpr const char* CMDLINE = "CMDLINE";
inline constexpr const char* WINDOWSTATE = "WINDOWSTATE";
inline constexpr const char* DISABLED = "DISABLED";
inline constexpr const char* FREQ = "FREQ";
inline constexpr const char* INTERVAL = "INTERVAL";
inline constexpr const char* FIRSTDATE = "FIRSTDATE";
inline constexpr const char* FIRSTTIME = "FIRSTTIME";
inline constexpr const char* NEXTDATE = "NEXTDATE";
inline constexpr const char* NEXTTIME = "NEXTTIME";
inline constexpr const char* LASTTRY = "LASTTRY";
inline constexpr const char* LASTRESULT = "LASTRESULT";
inline constexpr const char* CREATEDATE = "CREATEDATE";
inline constexpr const char* ISMACRO = "ISMACRO";
// MACRO1..MACRO5, PAUSE1..PAUSE4, MINSEC1..MINSEC4.
QString macro(int k);
QString pause(int k);
QString minsec(int k);
} // namespace field

inline constexpr const char* kTasksTable = "Tasks";
inline constexpr int kReminderType = 2;

// LASTRESULT values.
inline constexpr int kResultPending = -1;
inline constexpr int kResultOnceDone = 0;
inline constexpr int kResultStarted = 1;

// The frequency codes. Note "WE" is weekly and "WK" weekends.
namespace freq {
inline constexpr const char* Minutes = "MN";
inline constexpr const char* Once = "ON";
inline constexpr const char* Hourly = "HO";
inline constexpr const char* Daily = "DA";
inline constexpr const char* Weekly = "WE";
inline constexpr const char* Weekdays = "WD";
inline constexpr const char* Weekends = "WK";
inline constexpr const char* BiWeekly = "BI";
inline constexpr const char* Monthly = "MO";
inline constexpr const char* Quarterly = "QU";
inline constexpr const char* Yearly = "YE";
} // namespace freq

// True for one of the eleven codes above.
bool isFrequencyCode(const QString& code);

// The SQL that creates the Tasks table (storage forms of the database contract).
QString tasksTableSchema();

// Adds every column of the database contract that the Tasks table of `db` lacks, with its
// storage form and default, keeping every row and every other column. Returns the names
// added, in table order. Throws StoreError.
QStringList completeTasksTable(Database& db);

// Creates `path` as a new database holding an empty Tasks table, readable by its owner only.
void createTaskDatabase(const QString& path);

// One row of Tasks as a value, for creating records and for tests. Null/empty QVariants
// are stored as NULL; unset integer fields take the table's defaults.
struct TaskRecord {
    QString TASKNAME;
    QVariant TYPE;
    QVariant DETAIL;
    QString CMDLINE;
    QVariant WINDOWSTATE;
    bool DISABLED = false;
    QString FREQ;
    QVariant INTERVAL;
    QDate FIRSTDATE;
    QTime FIRSTTIME;
    QDate NEXTDATE;
    QTime NEXTTIME;
    QDate LASTTRY;
    int LASTRESULT = kResultPending;
    QDate CREATEDATE;
    bool ISMACRO = false;
    QVariant MACRO[5];
    QString PAUSE[4] = {"0", "0", "0", "0"};
    int MINSEC[4] = {2, 2, 2, 2};
};

// Adds `record` as a new record through `cursor` (addNew ... update).
void addTaskRecord(TableCursor& cursor, const TaskRecord& record);
// Reads the current record of `cursor`.
TaskRecord readTaskRecord(const TableCursor& cursor);

// Stored dates are "yyyy-MM-dd" text and times "HH:mm:ss" text. These read a stored value
// (an invalid QDate/QTime when it is no date or time); they read the digits directly, as the
// scan does for every record.
QDate storedDate(const QVariant& stored);
QTime storedTime(const QVariant& stored);
// A stored date or time as text in the system's short date or long time form; a stored value
// that is no date or time is shown as it stands.
QString storedDateText(const QVariant& stored);
QString storedTimeText(const QVariant& stored);

// The date or time that an entry box shows ("mm/dd/yy", "hh:nn AM/PM", read with its blanks),
// for a record; throws StoreError when the text is none.
QDate enteredDate(const QString& shown, const QDate& today);
QTime enteredTime(const QString& shown);

// Typed reads of the current record that throw StoreError when the stored value is unusable.
QDate dateField(const TableCursor& cursor, const QString& name);
QTime timeField(const TableCursor& cursor, const QString& name);
// A whole number stored as a number or as its text; throws StoreError when it is neither.
int integerField(const TableCursor& cursor, const QString& name);
// Text of a field; an empty text for NULL.
QString textField(const TableCursor& cursor, const QString& name);
// A yes/no field: true for a non-zero number (or "true"/"yes" text).
bool flagField(const TableCursor& cursor, const QString& name);
// True when the current record is a reminder (TYPE 2); any other TYPE is a procedure.
bool isReminder(const TableCursor& cursor);

} // namespace tw
