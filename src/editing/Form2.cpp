#include "editing/Form2.h"

#include "ui_Form2.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

namespace tw {

Form2::Form2(ProgramState& state, WindowRegistry&) : state_(state), ui(std::make_unique<Ui::Form2>()) {
    ui->setupUi(this);
}

Form2::~Form2() = default;

namespace {

// True when `cursor` stands on a record named `name`.
bool standsOn(const TableCursor& cursor, const QString& name) {
    if (cursor.bof() || cursor.eof())
        return false;
    try {
        return textField(cursor, field::TASKNAME) == name;
    } catch (const StoreError&) {
        return false;  // its record was deleted through another cursor
    }
}

} // namespace

void Form2::showNextLaunch(const QString& taskName, const QDate& date, const QTime& time) {
    if (!state_.PropsCursor || !standsOn(*state_.PropsCursor, taskName))
        return;
    ui->txtNewDate->setText(textforms::dateMmDdYy(date));
    ui->txtNewTime->setText(textforms::timeHhNnAmPm(time));
}

void Form2::InitDB() {
    state_.openCursor(state_.PropsCursor);
    if (!state_.TaskListEmpty)
        state_.PropsCursor->moveFirst();
}

} // namespace tw
