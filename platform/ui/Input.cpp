/*
 * Translates Qt key events into virtual key codes, typed characters and modifier flags. The key
 * code and the character are worked out independently from the same event, so a key can have one
 * without the other. A result of 0 means none in both cases.
 */
#include "platform/ui/Input.h"

#include <QKeyEvent>

namespace {

// Returns 0 for a keypad key not listed here, such as Home or Enter, and VirtualKeyOf then looks
// it up in its general switch.
std::uint16_t KeypadKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return vk::Numpad0 + (key - Qt::Key_0);
    }
    switch (key) {
    case Qt::Key_Asterisk:
        return vk::Multiply;
    case Qt::Key_Plus:
        return vk::Add;
    case Qt::Key_Minus:
        return vk::Subtract;
    case Qt::Key_Slash:
        return vk::Divide;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return vk::Decimal;
    default:
        return 0;
    }
}

} // namespace

std::uint16_t VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // The keypad goes first because Qt gives its digits the same key values as the top row: keypad
    // 5 becomes 96 + 5 = 101, not 53.
    if (event.modifiers() & Qt::KeypadModifier) {
        if (const std::uint16_t code = KeypadKey(key)) {
            return code;
        }
    }
    switch (key) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab.
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Shift:
        return vk::Shift;
    case Qt::Key_Control:
        return vk::Control;
    case Qt::Key_Alt:
        return vk::Menu;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Asterisk:
        return vk::Multiply;
    default:
        break;
    }
    // Relies on consecutive codes on both sides: F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return vk::F1 + (key - Qt::Key_F1);
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        // Qt's values for these keys are the ASCII codes of digits and capitals, so A gives 65
        // whatever the Shift state.
        return static_cast<std::uint16_t>(key);
    }
    return 0;
}

char32_t CharacterOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return 0;
    }
    // UCS-4 joins surrogate pairs into one code point; only the first is returned.
    const QList<uint> codes = text.toUcs4();
    return codes.isEmpty() ? 0 : static_cast<char32_t>(codes.front());
}

// Mouse button bits and ssDouble stay clear; Ctrl+Shift gives 4 + 1 = 5.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) {
        shift |= ssShift;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= ssAlt;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= ssCtrl;
    }
    return shift;
}

TShiftState ShiftStateOf(const QKeyEvent& event) {
    return ShiftStateOf(event.modifiers());
}
