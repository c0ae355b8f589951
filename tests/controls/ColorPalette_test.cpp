#include "controls/ColorPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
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

void Key(TColorPlt& palette, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&palette, &event);
}

// The keys move the pick as a click would, within the rows of boxes; the
// dialog's keys (Enter, Esc) and keys with modifiers go on to the window.
TEST(ColorPlt, ArrowKeysHomeAndEndPickTheBoxBeside) {
    const struct {
        std::int16_t Rows;
        TColor From;
        int Key;
        TColor To;
    } cases[] = {
        {1, clFuchsia, Qt::Key_Right, clAqua}, {1, clFuchsia, Qt::Key_Left, clBlue},
        {1, clWhite, Qt::Key_Right, clWhite},  {1, clBlack, Qt::Key_Left, clBlack},
        {1, clRed, Qt::Key_Up, clRed},         {1, clRed, Qt::Key_Home, clBlack},
        {1, clRed, Qt::Key_End, clWhite},      {2, clMaroon, Qt::Key_Down, clRed},
        {2, clRed, Qt::Key_Up, clMaroon},      {2, clGray, Qt::Key_Right, clGray},
        {2, clSilver, Qt::Key_Left, clSilver}, {2, clRed, Qt::Key_Down, clRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rows << " rows, key " << c.Key << " from " << c.From);
        WatchedPalette watched;
        watched.palette.SetRows(c.Rows);
        watched.palette.SetSelectedColor(c.From);
        watched.changes.clear();
        Key(watched.palette, c.Key);
        EXPECT_EQ(watched.palette.SelectedColor(), c.To);
        EXPECT_EQ(watched.changes.size(), c.From == c.To ? 0u : 1u);
    }
    TColorPlt palette;
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape), int(Qt::Key_A)}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&palette, &event);
        EXPECT_FALSE(event.isAccepted()) << key;
    }
    Key(palette, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(palette.SelectedColor(), clFuchsia);
    EXPECT_EQ(palette.focusPolicy(), Qt::TabFocus);
}

// A screen reader hears a group of sixteen radio buttons named by their
// colours, the framed box checked; Press on one is a click on it.
TEST(ColorPlt, IsAGroupOfRadioButtonsNamedByTheirColours) {
    WatchedPalette watched;
    TColorPlt& palette = watched.palette;
    palette.SetRows(1);
    palette.setAccessibleName("Bar color");
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&palette);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Bar color");
    ASSERT_EQ(group->childCount(), 16);
    QStringList names;
    QStringList checked;
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface* box = group->child(i);
        EXPECT_EQ(box->role(), QAccessible::RadioButton);
        EXPECT_EQ(group->indexOfChild(box), i);
        names << box->text(QAccessible::Name);
        if (box->state().checked) {
            checked << box->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(names,
              (QStringList{"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                           "Silver", "Red", "Yellow", "Lime", "Blue", "Fuchsia", "Aqua", "White"}));
    EXPECT_EQ(checked, QStringList{"Fuchsia"});
    const QRect red = group->child(9)->rect();
    EXPECT_EQ(red.topLeft(), palette.mapToGlobal(QPoint(1 + 9 * 14, 1)));
    EXPECT_EQ(group->childAt(red.center().x(), red.center().y()), group->child(9));

    group->child(9)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(watched.changes, std::vector<TColor>{clRed});
    EXPECT_TRUE(group->child(9)->state().checked);
    EXPECT_FALSE(group->child(13)->state().checked);
}

} // namespace
