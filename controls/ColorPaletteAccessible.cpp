// The palette as assistive technology hears it: a group named as its label
// (the dialog gives it its accessible name) of sixteen radio buttons named by
// their colours, the selected box checked, each with the Press action that
// a click on it is.
#include "controls/ColorPalette.h"
#include "platform/ui/Application.h"

#include <QAccessibleWidget>
#include <array>
#include <mutex>

namespace {

class TAccessiblePalette;

class TAccessibleColorBox : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TAccessibleColorBox(TAccessiblePalette& palette, int index)
        : palette_(palette), index_(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name
                   ? QString::fromLatin1(PaletteColorNames[static_cast<std::size_t>(index_)])
                   : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TAccessiblePalette& palette_;
    const int index_;
};

class TAccessiblePalette : public QAccessibleWidget {
public:
    explicit TAccessiblePalette(TColorPlt& palette)
        : QAccessibleWidget(&palette, QAccessible::Grouping) {
        for (std::size_t i = 0; i < boxIds_.size(); ++i) {
            boxIds_[i] = QAccessible::registerAccessibleInterface(
                new TAccessibleColorBox(*this, static_cast<int>(i)));
        }
    }
    ~TAccessiblePalette() override {
        for (const QAccessible::Id id : boxIds_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    TAccessiblePalette(const TAccessiblePalette&) = delete;
    TAccessiblePalette& operator=(const TAccessiblePalette&) = delete;

    TColorPlt& Palette() const { return *static_cast<TColorPlt*>(widget()); }

    int childCount() const override { return static_cast<int>(boxIds_.size()); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount()
                   ? QAccessible::accessibleInterface(boxIds_[static_cast<std::size_t>(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* box) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (child(i) == box) {
                return i;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (child(i)->rect().contains(x, y)) {
                return child(i);
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return Palette().hasFocus() ? child(Palette().SelectedIndex()) : nullptr;
    }

private:
    std::array<QAccessible::Id, 16> boxIds_{};
};

bool TAccessibleColorBox::isValid() const {
    return palette_.isValid();
}

QWindow* TAccessibleColorBox::window() const {
    return palette_.window();
}

QAccessibleInterface* TAccessibleColorBox::parent() const {
    return &palette_;
}

QRect TAccessibleColorBox::rect() const {
    const TRect box = palette_.Palette().BoxRect(index_);
    return {palette_.Palette().mapToGlobal(QPoint(box.Left, box.Top)),
            QSize(box.Width(), box.Height())};
}

QAccessible::State TAccessibleColorBox::state() const {
    const TColorPlt& palette = palette_.Palette();
    QAccessible::State state;
    state.checkable = true;
    state.focusable = true;
    state.checked = palette.SelectedIndex() == index_;
    state.focused = state.checked && palette.hasFocus();
    return state;
}

void TAccessibleColorBox::doAction(const QString& name) {
    if (name != pressAction()) {
        return;
    }
    CallGuarded(
        [&] {
            palette_.Palette().SetSelectedColor(PaletteColors[static_cast<std::size_t>(index_)]);
            return true;
        },
        false);
}

QAccessibleInterface* PaletteFactory(const QString&, QObject* object) {
    auto* palette = dynamic_cast<TColorPlt*>(object);
    return palette ? new TAccessiblePalette(*palette) : nullptr;
}

} // namespace

void InstallPaletteAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(PaletteFactory); });
}

void TColorPlt::AnnounceSelection() {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* palette = QAccessible::queryAccessibleInterface(this);
    if (!palette) {
        return;
    }
    QAccessible::State checked;
    checked.checked = true;
    for (int i = 0; i < palette->childCount(); ++i) {
        QAccessibleStateChangeEvent event(palette->child(i), checked);
        QAccessible::updateAccessibility(&event);
    }
    if (hasFocus()) {
        QAccessibleEvent event(palette->child(SelectedIndex_), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}
