#include "platform/ui.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tw::ui {

namespace {
bool hourglassShown = false;
constexpr int kExposeWaitMs = 1000;
}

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

void centreOn(QWidget* window, const QWidget* owner) {
    if (!owner) {
        centre(window);
        return;
    }
    QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect frame = window->frameGeometry();
    QRect placed(QPoint(), frame.size());
    placed.moveCenter(owner->frameGeometry().center());
    if (screen) {
        const QRect area = screen->availableGeometry();
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
    }
    window->move(placed.topLeft());
}

void showPainted(QWidget* window) {
    window->show();
    QElapsedTimer waited;
    waited.start();
    const auto exposed = [window] { return window->windowHandle() && window->windowHandle()->isExposed(); };
    QCoreApplication::processEvents();
    while (!exposed() && waited.elapsed() < kExposeWaitMs) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
    window->repaint();
}

namespace {
bool onTopRefused = false;

bool setOnTop(QWidget* window, bool onTop) {
    if (!window || onTopRefused)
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

void setOnTopRefused(bool refused) { onTopRefused = refused; }

} // namespace tw::ui
