#include "views/windowstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

namespace tw {

namespace {

// The focus is shown as the style shows it elsewhere: only once the keyboard has moved it.
bool showsKeyboardFocus(const QStyleOption& option) {
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

} // namespace

WindowStyle::WindowStyle(const QString& key) : QProxyStyle(key) {}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == PE_PanelButtonCommand && option && option->state.testFlag(State_HasFocus)) {
        // The panel without the focus outline, which is the default button's outline.
        QStyleOptionButton plain;
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            plain = *button;
        else
            static_cast<QStyleOption&>(plain) = *option;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawPrimitive(element, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void WindowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !option || !showsKeyboardFocus(*option))
        return;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || button->features.testFlag(QStyleOptionButton::Flat))
        return;
    // A dotted rectangle in the button's text colour, inside the bevel. Its pen is one
    // logical pixel, so it grows with the screen's scale like the rest of the button.
    const QRect inner = subElementRect(SE_PushButtonFocusRect, option, widget) & option->rect.adjusted(4, 4, -4, -4);
    if (inner.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(option->palette.buttonText().color(), 1.0, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(inner.adjusted(0, 0, -1, -1));
    painter->restore();
}

void installWindowStyle() {
    if (qobject_cast<WindowStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new WindowStyle(QApplication::style()->name()));
}

} // namespace tw
