#include "platform/ui/Color.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(Color, ValuesAreBlueGreenRed) {
    const struct {
        TColor Color;
        QColor Expected;
    } cases[] = {
        {clBlack, QColor(0, 0, 0)},        {clRed, QColor(255, 0, 0)},
        {clBlue, QColor(0, 0, 255)},       {clOlive, QColor(128, 128, 0)},
        {clSilver, QColor(192, 192, 192)}, {0x123456, QColor(0x56, 0x34, 0x12)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToQColor(c.Color), c.Expected) << c.Color;
        EXPECT_EQ(FromQColor(c.Expected), c.Color);
    }
}

TEST(Color, SystemColoursFollowThePalette) {
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(clWindow, -6);
    EXPECT_EQ(clWindowText, -9);
    EXPECT_EQ(clBtnFace, -16);
    EXPECT_EQ(ToQColor(clWindow), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ToQColor(clWindowText), palette.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(ToQColor(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ToQColor(clHighlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ToQColor(SystemColor(99)), QColor(Qt::black));
}

} // namespace
