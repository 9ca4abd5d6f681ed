#include "store/programstate.h"

#include "platform/paths.h"
#include "platform/eventloop.h"
#include "store/taskrecord.h"

namespace tw {

ProgramState::ProgramState(QString folder, Seams seams)
    : folder_(std::move(folder)), helpFolder_(paths::helpFolder()), seams_(seams) {}

ProgramState::~ProgramState() { closeCursors(); }

QString ProgramState::databasePath() const { return paths::inFolder(folder_, paths::kDatabaseFile); }
QString ProgramState::settingsPath() const { return paths::inFolder(folder_, paths::kSettingsFile); }
QString ProgramState::logPath() const { return paths::inFolder(folder_, paths::kLogFile); }
QString ProgramState::helpPath() const { return paths::inFolder(helpFolder_, paths::kHelpFile); }

void ProgramState::yieldWhileBusy() {
    for (int i = 0; i < 10000; ++i) {
        if (!RecordBusy && !ScanInProgress)
            return;
        ui::yield();
    }
}

void ProgramState::waitForIdle() {
    yieldWhileBusy();
    RecordBusy = false;
    ScanInProgress = false;
}

std::unique_ptr<Database>& ProgramState::connectionFor(const std::unique_ptr<TableCursor>& cursor) {
    if (&cursor == &ScanCursor)
        return scanDb_;
    if (&cursor == &PropsCursor)
        return propsDb_;
    return listDb_;
}

void ProgramState::openCursor(std::unique_ptr<TableCursor>& cursor) {
    auto& connection = connectionFor(cursor);
    auto database = Database::open(databasePath());
    auto table = database->openTable(QString::fromLatin1(kTasksTable));
    cursor.reset();
    connection = std::move(database);
    cursor = std::move(table);
}

void ProgramState::ensureOpen(std::unique_ptr<TableCursor>& cursor) {
    if (!cursor || !cursor->isOpen())
        openCursor(cursor);
}

bool ProgramState::reopenIfReplaced() {
    const auto replaced = [this](const std::unique_ptr<TableCursor>& cursor) {
        const auto& connection = connectionFor(cursor);
        return cursor && cursor->isOpen() && connection && connection->fileReplaced();
    };
    const bool any = replaced(ListCursor) || replaced(ScanCursor) || replaced(PropsCursor);
    if (!any || RecordBusy)
        return false;
    for (const auto* cursor : {&ListCursor, &ScanCursor, &PropsCursor}) {
        if (*cursor && (*cursor)->isEditing())
            return false;
    }
    if (replaced(PropsCursor)) {
        QString name;
        try {
            name = textField(*PropsCursor, field::TASKNAME);
        } catch (const StoreError&) {
            // It stood on no record: it stands on none in the new file either.
        }
        openCursor(PropsCursor);
        TableCursor& props = *PropsCursor;
        for (props.moveFirst(); !props.eof(); props.moveNext()) {
            if (!name.isNull() && textField(props, field::TASKNAME) == name)
                break;
        }
    }
    if (replaced(ListCursor))
        openCursor(ListCursor);
    if (replaced(ScanCursor))
        openCursor(ScanCursor);
    return true;
}

void ProgramState::closeCursors() {
    ListCursor.reset();
    ScanCursor.reset();
    PropsCursor.reset();
    listDb_.reset();
    scanDb_.reset();
    propsDb_.reset();
}

} // namespace tw
