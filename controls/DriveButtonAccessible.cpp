// The drive button as assistive technology hears it: a push button named by
// its letter and mount point, checked for the drive whose tree is shown, with
// the Press action that a click is.
#include "controls/DriveButton.h"

#include <QAccessibleWidget>
#include <mutex>

namespace {

class TAccessibleDriveButton : public QAccessibleWidget {
public:
    explicit TAccessibleDriveButton(TDriveButton& button)
        : QAccessibleWidget(&button, QAccessible::Button) {}

    TDriveButton& Button() const { return *static_cast<TDriveButton*>(widget()); }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? Button().AccessibleName()
                                         : QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button().Border();
        state.pressed = Button().Pressed();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            Button().Click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

QAccessibleInterface* DriveButtonFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<TDriveButton*>(object);
    return button ? new TAccessibleDriveButton(*button) : nullptr;
}

} // namespace

void InstallDriveButtonAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(DriveButtonFactory); });
}

QString TDriveButton::AccessibleName() const {
    QString name = QStringLiteral("Drive ") + QLatin1Char(Letter);
    if (!Mount.isEmpty()) {
        name += QStringLiteral(" (") + Mount + QLatin1Char(')');
    }
    return name;
}

void TDriveButton::AnnounceName() {
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TDriveButton::AnnounceChecked() {
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}
