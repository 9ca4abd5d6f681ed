#include "platform/eventloop.h"

#include <QCoreApplication>

namespace tw::ui {

void yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace tw::ui
