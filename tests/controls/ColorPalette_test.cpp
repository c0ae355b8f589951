#include "controls/ColorPalette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// A palette that records what it reports.
struct WatchedPalette {
    WatchedPalette() {
        palette.OnColorChange = [this](TColorPlt& sender, TColor color) {
            EXPECT_EQ(&sender, &palette);
            changes.push_back(color);
        };
        palette.OnMouseDown = [this](TMouseButton, TShiftState, int, int) { ++mouseDowns; };
    }
    TColorPlt palette;
    std::vector<TColor> changes;
    int mouseDowns = 0;
};

void Press(TColorPlt& palette, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = palette.viewport();
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y),
                      QPointF(target->mapToGlobal(QPoint(x, y))), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(ColorPlt, StartsWithTwoRowsOfFifteenPixelBoxesAndFuchsia) {
    TColorPlt palette;
    EXPECT_EQ(palette.Rows(), 2);
    EXPECT_EQ(palette.Columns(), 8);
    EXPECT_EQ(palette.ColorBoxSize(), 15);
    EXPECT_EQ(palette.size(), QSize(115, 31));
    EXPECT_EQ(palette.SelectedIndex(), 13);
    EXPECT_EQ(palette.SelectedColor(), clFuchsia);
    EXPECT_EQ(PaletteColors[8], clSilver);
    EXPECT_EQ(PaletteColors[13], clFuchsia);
}

TEST(ColorPlt, RowsAndBoxSizeGiveTheSize) {
    const struct {
        std::int16_t rows;
        std::int16_t boxSize;
        std::int16_t expectRows;
        std::int16_t expectColumns;
        QSize size;
    } cases[] = {
        {3, 15, 2, 8, {115, 31}}, {4, 15, 4, 4, {59, 59}},   {1, 15, 1, 16, {227, 17}},
        {0, 15, 2, 8, {115, 31}}, {-2, 15, 2, 8, {115, 31}}, {1, 14, 1, 16, {211, 16}},
    };
    for (const auto& c : cases) {
        TColorPlt palette;
        palette.SetRows(c.rows);
        palette.SetColorBoxSize(c.boxSize);
        EXPECT_EQ(palette.Rows(), c.expectRows) << c.rows;
        EXPECT_EQ(palette.Columns(), c.expectColumns) << c.rows;
        EXPECT_EQ(palette.size(), c.size) << c.rows << " rows, box " << c.boxSize;
    }
}

TEST(ColorPlt, SelectingReportsEveryNewColourButFramesOnlyPaletteColours) {
    WatchedPalette w;
    w.palette.SetSelectedColor(clFuchsia); // unchanged: nothing at all
    EXPECT_TRUE(w.changes.empty());

    w.palette.SetSelectedColor(clRed);
    EXPECT_EQ(w.palette.SelectedIndex(), 9);
    EXPECT_EQ(w.palette.SelectedColor(), clRed);

    w.palette.SetSelectedColor(clWindow); // not in the table
    EXPECT_EQ(w.palette.SelectedIndex(), 9);
    EXPECT_EQ(w.palette.SelectedColor(), clRed);
    w.palette.SetSelectedColor(clWindow); // still differs from the selection
    EXPECT_EQ(w.changes, (std::vector<TColor>{clRed, clWindow, clWindow}));
}

TEST(ColorPlt, PressPicksTheBoxUnderItOrNothing) {
    const struct {
        std::int16_t rows;
        int x, y;
        std::optional<int> index; // nullopt: the press is ignored, events too
    } cases[] = {
        {1, 14, 5, 1},  {1, 13, 5, 0},   {1, 1, 1, 0},    {1, 208, 13, 15},
        {1, 0, 5, {}},  {1, 5, 0, {}},   {1, 209, 5, {}}, {1, 5, 14, {}},
        {4, 27, 14, 6}, {4, 40, 52, 15}, {4, 53, 5, {}},
    };
    for (const auto& c : cases) {
        WatchedPalette w;
        w.palette.SetRows(c.rows);
        w.palette.SetColorBoxSize(14);
        Press(w.palette, c.x, c.y, c.index.value_or(0) % 2 ? Qt::RightButton : Qt::LeftButton);
        if (c.index) {
            EXPECT_EQ(w.palette.SelectedIndex(), *c.index) << c.x << "," << c.y;
            EXPECT_EQ(w.palette.SelectedColor(), PaletteColors[*c.index]) << c.x << "," << c.y;
            EXPECT_EQ(w.mouseDowns, 1) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(w.palette.SelectedIndex(), 13) << c.x << "," << c.y;
            EXPECT_TRUE(w.changes.empty()) << c.x << "," << c.y;
            EXPECT_EQ(w.mouseDowns, 0) << c.x << "," << c.y;
        }
    }
}

TEST(ColorPlt, PressOnTheSelectedBoxReportsNothing) {
    WatchedPalette w;
    w.palette.SetRows(1);
    w.palette.SetColorBoxSize(14);
    Press(w.palette, 1 + 13 * 13 + 5, 5); // fuchsia
    EXPECT_TRUE(w.changes.empty());
    EXPECT_EQ(w.mouseDowns, 1);
}

QImage Grab(TColorPlt& palette, const char* name) {
    QImage image = palette.grab().toImage();
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + "/" + name);
    }
    return image;
}

TEST(ColorPlt, PaintsSharedOutlinesAndTwoFramesAroundTheSelection) {
    TColorPlt palette;
    palette.SetRows(1);
    palette.SetColorBoxSize(14);
    const QImage image = Grab(palette, "colour-palette.png");
    ASSERT_EQ(image.size(), QSize(211, 16));
    auto at = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)); };
    const TColor face = FromQColor(ToQColor(clBtnFace));

    EXPECT_EQ(at(0, 8), face);
    EXPECT_EQ(at(210, 8), face);
    EXPECT_EQ(at(100, 0), face);
    EXPECT_EQ(at(7, 7), clBlack);
    EXPECT_EQ(at(14, 7), clBlack); // the line shared by boxes 0 and 1
    EXPECT_EQ(at(21, 7), clMaroon);
    EXPECT_EQ(at(1 + 9 * 13 + 6, 7), clRed);
    EXPECT_EQ(at(1 + 9 * 13 + 6, 1), clBlack);
    EXPECT_EQ(at(1 + 15 * 13 + 6, 7), clWhite);
    EXPECT_EQ(at(209, 7), clBlack);

    // Box 13 spans 170 ... 183: black one pixel outside, white on its edge.
    for (TPoint p : {TPoint{169, 7}, TPoint{184, 7}, TPoint{177, 0}, TPoint{177, 15}}) {
        EXPECT_EQ(at(p.X, p.Y), clBlack) << p.X << "," << p.Y;
    }
    for (TPoint p : {TPoint{170, 7}, TPoint{183, 7}, TPoint{177, 1}, TPoint{177, 14}}) {
        EXPECT_EQ(at(p.X, p.Y), clWhite) << p.X << "," << p.Y;
    }
    EXPECT_EQ(at(177, 7), clFuchsia);

    palette.SetSelectedColor(clGreen);
    const QImage moved = Grab(palette, "colour-palette-green.png");
    EXPECT_EQ(FromQColor(moved.pixelColor(170, 7)), clBlack); // an ordinary outline again
    EXPECT_EQ(FromQColor(moved.pixelColor(177, 0)), face);
    EXPECT_EQ(FromQColor(moved.pixelColor(1 + 2 * 13, 7)), clWhite);
}

} // namespace
