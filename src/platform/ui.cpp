#include "platform/ui.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tw::ui {

namespace {
bool hourglassShown = false;
}

void yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void setHourglass() {
    if (hourglassShown)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    hourglassShown = true;
}

void restorePointer() {
    if (!hourglassShown)
        return;
    QApplication::restoreOverrideCursor();
    hourglassShown = false;
}

bool isHourglass() { return hourglassShown; }

void centre(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

namespace {
bool setOnTop(QWidget* window, bool onTop) {
    if (!window)
        return false;
    const bool wasVisible = window->isVisible();
    const QPoint position = window->pos();
    // On a hidden window the hint takes effect when it is shown. On a visible one, changing a
    // window flag hides the window: show it again where it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) {
        window->move(position);
        window->show();
    }
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop;
}
} // namespace

bool keepOnTop(QWidget* window) { return setOnTop(window, true); }

bool resetOnTop(QWidget* window) { return setOnTop(window, false); }

} // namespace tw::ui
