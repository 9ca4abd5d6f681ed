#include "platform/accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace tw::accessible {

namespace {

const char* const kRoleProperty = "twAccessibleRole";
const char* const kRadioProperty = "twAccessibleRadio";

// A checkable button heard as a radio button: its caption without the access-key mark, its
// checked state, and a press that clicks it.
class RadioChoice : public QAccessibleWidget {
public:
    explicit RadioChoice(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            QString caption = button()->text();
            caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            return caption;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(kRadioProperty).toBool())
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return new RadioChoice(button);
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

void installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
}

// Qt may have made the widget's interface already (as the widget was created); one made
// before the widget was marked is dropped, so that the next reader gets the marked one.
void dropIfStale(QWidget* widget, const std::function<bool(QAccessibleInterface*)>& stale) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && stale(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void setRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    dropIfStale(widget, [role](QAccessibleInterface* iface) { return iface->role() != role; });
}

void setRadioRole(QAbstractButton* button) {
    installFactory();
    button->setProperty(kRadioProperty, true);
    dropIfStale(button, [](QAccessibleInterface* iface) { return dynamic_cast<RadioChoice*>(iface) == nullptr; });
}

void valueChanged(QWidget* widget) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return;
    QAccessibleValueChangeEvent event(widget, iface->text(QAccessible::Value));
    QAccessible::updateAccessibility(&event);
}

void alert(QWidget* window) {
    QAccessibleEvent event(window, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace tw::accessible
