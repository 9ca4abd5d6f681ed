#include "editing/frmClock.h"

#include "ui_frmClock.h"

#include "platform/clock.h"
#include "platform/ui.h"
#include "store/textforms.h"

namespace tw {

frmClock::frmClock(const QString& name, const Clock& clock, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmClock>()) {
    ui->setupUi(this);
    setObjectName(name);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(sizeHint());
    ui::centre(this);
    const QTime now = clock.time();
    pickedTime_ = textforms::timeHhNnLetter(now);
    ui->picClock->ClockInit(now);
    ui->picClock->ClockDrawFace();
    // The keys move the hands from the start; Enter still presses OK, Esc cancels.
    ui->picClock->setFocus();
}

frmClock::~frmClock() = default;

void frmClock::on_picClock_timeChanged(const QString& time) { pickedTime_ = time; }

void frmClock::on_cmdOK_clicked() {
    // PickedTime only ever holds the clock's own forms, which always read back.
    const std::optional<QTime> time = textforms::parseClockTime(pickedTime_);
    if (time)
        emit picked(textforms::timeHhNnAmPm(*time));
    accept();
}

void frmClock::on_cmdCancel_clicked() { reject(); }

} // namespace tw
