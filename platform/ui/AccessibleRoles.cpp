#include "platform/ui/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>
#include <mutex>

namespace {

constexpr const char* kRoleProperty = "rootlineAccessibleRole";

// True for a widget made straight from QWidget: other classes of Qt's (a
// control shown on its own, Qt's main window) keep the interfaces Qt gives them.
bool IsPlainWidget(const QObject& object) {
    const QMetaObject* type = object.metaObject();
    while (type && !QByteArray(type->className()).startsWith('Q')) {
        type = type->superClass();
    }
    return type == &QWidget::staticMetaObject;
}

// Popups, tooltips and dialogs have window types of their own.
QAccessibleInterface* WindowFactory(const QString&, QObject* object) {
    auto* window = qobject_cast<QWidget*>(object);
    if (!window || !window->isWindow() || window->windowType() != Qt::Window ||
        !IsPlainWidget(*window)) {
        return nullptr;
    }
    return new QAccessibleWidget(window, QAccessible::Window);
}

QAccessibleInterface* MarkedRoleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(kRoleProperty) : QVariant();
    return role.isValid() ? new QAccessibleWidget(widget, QAccessible::Role(role.toInt()))
                          : nullptr;
}

void InstallFactories() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory(MarkedRoleFactory);
        QAccessible::installFactory(WindowFactory);
    });
}

} // namespace

void InstallWindowAccessibility() {
    InstallFactories();
}

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    InstallFactories();
    widget.setProperty(kRoleProperty, static_cast<int>(role));
}
