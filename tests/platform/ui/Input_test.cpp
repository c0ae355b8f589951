#include "platform/ui/Input.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

TEST(Input, KeyEventsGiveTheirVirtualKeyAndCharacter) {
    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        std::uint16_t Code;
        char32_t Character;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "\t", 9, 9},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", 9, 9},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13, 13},
        {Qt::Key_PageUp, Qt::NoModifier, "", 33, 0},
        {Qt::Key_PageDown, Qt::NoModifier, "", 34, 0},
        {Qt::Key_End, Qt::NoModifier, "", 35, 0},
        {Qt::Key_Home, Qt::NoModifier, "", 36, 0},
        {Qt::Key_Left, Qt::NoModifier, "", 37, 0},
        {Qt::Key_Up, Qt::NoModifier, "", 38, 0},
        {Qt::Key_Right, Qt::NoModifier, "", 39, 0},
        {Qt::Key_Down, Qt::NoModifier, "", 40, 0},
        {Qt::Key_F2, Qt::NoModifier, "", 113, 0},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "*", 106, U'*'},
        {Qt::Key_Plus, Qt::KeypadModifier, "+", 107, U'+'},
        {Qt::Key_Plus, Qt::ShiftModifier, "+", 0, U'+'},
        {Qt::Key_A, Qt::NoModifier, "a", 65, U'a'},
        {Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"), 0, U'é'},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers, c.Text);
        EXPECT_EQ(VirtualKeyOf(event), c.Code) << c.Key;
        EXPECT_EQ(CharacterOf(event), c.Character) << c.Key;
    }
}

TEST(Input, ModifiersGiveTheShiftState) {
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ShiftStateOf(event), ssCtrl | ssShift);
}

} // namespace
