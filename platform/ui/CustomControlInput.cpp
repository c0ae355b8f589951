#include "platform/ui/Application.h"
#include "platform/ui/CustomControl.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <cstdlib>

namespace {

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = ::ShiftStateOf(modifiers);
    if (buttons & Qt::LeftButton) {
        shift |= ssLeft;
    }
    if (buttons & Qt::RightButton) {
        shift |= ssRight;
    }
    if (buttons & Qt::MiddleButton) {
        shift |= ssMiddle;
    }
    return shift;
}

bool ButtonOf(Qt::MouseButton qt, TMouseButton& button) {
    switch (qt) {
    case Qt::LeftButton:
        button = mbLeft;
        return true;
    case Qt::RightButton:
        button = mbRight;
        return true;
    case Qt::MiddleButton:
        button = mbMiddle;
        return true;
    default:
        return false;
    }
}

} // namespace

// Keys.

bool TCustomControl::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            WantsKey(vk::Tab, ::ShiftStateOf(*key))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TCustomControl::keyPressEvent(QKeyEvent* event) {
    // Tab moves between controls unless the control asks for it.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !WantsKey(vk::Tab, ::ShiftStateOf(*event))) {
        event->ignore();
        return;
    }
    CallGuarded([&] {
        std::uint16_t key = VirtualKeyOf(*event);
        if (key != 0) {
            HandleKeyDown(key, ::ShiftStateOf(*event));
        }
        if (const char32_t character = CharacterOf(*event)) {
            HandleCharacter(character);
        }
    });
    // Escape still reaches the window, so that a dialog can close on it.
    event->setAccepted(event->key() != Qt::Key_Escape);
}

void TCustomControl::keyReleaseEvent(QKeyEvent* event) {
    CallGuarded([&] {
        std::uint16_t key = VirtualKeyOf(*event);
        if (key != 0) {
            HandleKeyUp(key, ::ShiftStateOf(*event));
        }
    });
    event->accept();
}

void TCustomControl::HandleKeyDown(std::uint16_t& key, TShiftState shift) {
    if (OnKeyDown) {
        OnKeyDown(key, shift);
    }
}

void TCustomControl::HandleKeyUp(std::uint16_t& key, TShiftState shift) {
    if (OnKeyUp) {
        OnKeyUp(key, shift);
    }
}

void TCustomControl::HandleKeyPress(char32_t& key) {
    if (OnKeyPress) {
        OnKeyPress(key);
    }
}

void TCustomControl::HandleCharacter(char32_t character) {
    HandleKeyPress(character);
}

bool TCustomControl::WantsKey(std::uint16_t, TShiftState) {
    return false;
}

void TCustomControl::HandleClick() {
    if (OnClick) {
        OnClick();
    }
}

void TCustomControl::HandleDoubleClick() {
    if (OnDblClick) {
        OnDblClick();
    }
}

// Mouse.

// Qt reports the second press of a double click as a press followed by a
// double-click event; the control wants one press with the double-click flag,
// so it tells the two kinds of press apart itself, by Qt's own rule.
bool TCustomControl::IsDoublePress(const QMouseEvent& event) {
    const QPoint position = event.globalPosition().toPoint();
    const bool isDouble =
        LastPress.Valid && !LastPress.WasDouble && event.button() == LastPress.Button &&
        event.timestamp() - LastPress.Time < static_cast<std::uint64_t>(DoubleClickTime()) &&
        (position - LastPress.Position).manhattanLength() <=
            QGuiApplication::styleHints()->mouseDoubleClickDistance();
    LastPress = {event.timestamp(), event.button(), position, isDouble, true};
    return isDouble;
}

void TCustomControl::mousePressEvent(QMouseEvent* event) {
    CaptureReleased = false;
    const QPoint p = event->position().toPoint();
    LastMouse = {p.x(), p.y()};
    TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    DoubleDelivered = IsDoublePress(*event);
    if (DoubleDelivered) {
        shift |= ssDouble;
    }
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        CallGuarded([&] { HandleMouseDown(button, shift, p.x(), p.y()); });
    }
    UpdateCursor(p.x(), p.y());
    event->accept();
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A press just before it may already have carried the double-click flag.
    if (DoubleDelivered) {
        DoubleDelivered = false;
    } else {
        LastPress.WasDouble = true;
        const QPoint p = event->position().toPoint();
        LastMouse = {p.x(), p.y()};
        TMouseButton button;
        if (ButtonOf(event->button(), button)) {
            const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons()) | ssDouble;
            CallGuarded([&] { HandleMouseDown(button, shift, p.x(), p.y()); });
        }
    }
    event->accept();
}

void TCustomControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    LastMouse = {p.x(), p.y()};
    if (CaptureReleased && event->buttons() != Qt::NoButton) {
        return;
    }
    CallGuarded(
        [&] { HandleMouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
    UpdateCursor(p.x(), p.y());
    event->accept();
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    LastMouse = {p.x(), p.y()};
    if (CaptureReleased) {
        CaptureReleased = false;
        return;
    }
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        CallGuarded([&] {
            HandleMouseUp(button, ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
        });
    }
    UpdateCursor(p.x(), p.y());
    event->accept();
}

void TCustomControl::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        CallGuarded([&] { HandleMouseWheel(notches); });
    }
    event->accept();
}

void TCustomControl::HandleMouseWheel(int notches) {
    const int code = notches > 0 ? scLineUp : scLineDown;
    for (int i = 0; i < 3 * std::abs(notches); ++i) {
        HandleScroll(sbVertical, code, 0);
    }
}

void TCustomControl::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) {
        OnMouseDown(button, shift, x, y);
    }
}

void TCustomControl::HandleMouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) {
        OnMouseMove(shift, x, y);
    }
}

void TCustomControl::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) {
        OnMouseUp(button, shift, x, y);
    }
}

TCursor TCustomControl::CursorAt(int, int) {
    return crDefault;
}

void TCustomControl::UpdateCursor(int x, int y) {
    TCursor cursor = crDefault;
    CallGuarded([&] { cursor = CursorAt(x, y); });
    switch (cursor) {
    case crHSplit:
        viewport()->setCursor(Qt::SplitHCursor);
        break;
    case crVSplit:
        viewport()->setCursor(Qt::SplitVCursor);
        break;
    case crDefault:
        viewport()->unsetCursor();
        break;
    }
}

// Timers.
