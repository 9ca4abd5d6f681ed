#include "editing/Form2.h"

#include "ui_Form2.h"

#include "platform/database.h"
#include "store/programstate.h"

namespace tw {

Form2::Form2(ProgramState& state, WindowRegistry&) : state_(state), ui(std::make_unique<Ui::Form2>()) {
    ui->setupUi(this);
}

Form2::~Form2() = default;

void Form2::InitDB() {
    state_.openCursor(state_.PropsCursor);
    if (!state_.TaskListEmpty)
        state_.PropsCursor->moveFirst();
}

} // namespace tw
