#include "tests/grid/DemoGrid.h"

#include <gtest/gtest.h>

namespace {

// A 5 x 100 grid with one fixed column and row, 1-pixel line gaps, columns of
// 50 and rows of 20 pixels, in a client area of 200 x 105: columns 1 and 2 and
// rows 1 to 4 are fully visible, column 3 only partly.
class TableGeometry : public testing::Test {
protected:
    TableGeometry() { ShowAsTable(Grid, 200, 105); }
    TDemoGrid Grid;
};

TEST_F(TableGeometry, DrawInfoDescribesTheVisibleCells) {
    TGridDrawInfo info;
    Grid.CalcDrawInfo(info);
    EXPECT_EQ(info.HorzLineWidth, 1);
    EXPECT_EQ(info.VertLineWidth, 1);
    EXPECT_EQ(info.HorzFixedBoundary, 51);
    EXPECT_EQ(info.VertFixedBoundary, 21);
    EXPECT_EQ(info.HorzGridBoundary, 200);
    EXPECT_EQ(info.VertGridBoundary, 105);
    EXPECT_EQ(info.HorzGridExtent, 200);
    EXPECT_EQ(info.VertGridExtent, 105);
    EXPECT_EQ(info.LastFullVisibleCol, 2);
    EXPECT_EQ(info.LastFullVisibleRow, 4);
    EXPECT_EQ(info.HorzFullVisBoundary, 153);
    EXPECT_EQ(info.VertFullVisBoundary, 105);
    EXPECT_EQ(Grid.CalcMaxTopLeft({4, 99}, info), (TGridCoord{3, 96}));
    EXPECT_EQ(Grid.CalcMaxTopLeft({0, 0}, info), (TGridCoord{0, 0}));
    // A cell is fully visible when its own pixels are; its line gap may lie outside.
    Grid.CalcDrawInfoXY(info, 152, 104);
    EXPECT_EQ(info.LastFullVisibleCol, 2);
    EXPECT_EQ(info.LastFullVisibleRow, 4);
    Grid.CalcDrawInfoXY(info, 151, 103);
    EXPECT_EQ(info.LastFullVisibleCol, 1);
    EXPECT_EQ(info.LastFullVisibleRow, 3);
    EXPECT_EQ(Grid.CalcMaxTopLeft({4, 99}, info), (TGridCoord{4, 97}));
}

TEST_F(TableGeometry, PointsMapToTheCellsUnderThem) {
    const struct {
        int X, Y;
        TGridCoord Cell;
    } cases[] = {
        {10, 10, {0, 0}},
        {50, 20, {0, 0}}, // the line gap belongs to the cell before it
        {51, 21, {1, 1}},
        {60, 30, {1, 1}},
        {101, 41, {1, 1}},
        {102, 42, {2, 2}},
        {199, 104, {3, 4}},
        {-5, 30, {0, 1}},
        {300, 60, {4, 2}},  // beyond the last column: the last
                            // one
        {60, 500, {1, 23}}, // below the view, rows go on as if it were taller
    };
    TGridDrawInfo info;
    Grid.CalcDrawInfo(info);
    for (const auto& c : cases) {
        EXPECT_EQ(Grid.CalcCoordFromPoint(c.X, c.Y, info), c.Cell) << c.X << "," << c.Y;
        EXPECT_EQ(Grid.MouseCoord(c.X, c.Y), c.Cell);
    }
}

TEST_F(TableGeometry, CellRectanglesAreClippedToTheClientArea) {
    const struct {
        TGridCoord Cell;
        TRect Rect;
    } cases[] = {
        {{0, 0}, {0, 0, 50, 20}},
        {{1, 1}, {51, 21, 101, 41}},
        {{3, 4}, {153, 84, 200, 104}}, // the partly visible column
        {{4, 1}, {}},                  // beyond it
        {{1, 6}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Grid.CellRect(c.Cell.X, c.Cell.Y), c.Rect);
    }
    EXPECT_EQ(Grid.BoxRect(1, 1, 2, 2), (TRect{51, 21, 152, 62}));
    EXPECT_EQ(Grid.GridRectToScreenRect({1, 1, 2, 2}, true), (TRect{51, 21, 153, 63}));
    EXPECT_EQ(Grid.GridRectToScreenRect({2, 1, 1, 1}, true), (TRect{}));
    Grid.MoveTopLeft(1, 10);
    EXPECT_EQ(Grid.CellRect(1, 5), (TRect{})); // scrolled out of view
    EXPECT_EQ(Grid.CellRect(0, 5), (TRect{}));
    EXPECT_EQ(Grid.CellRect(0, 10), (TRect{0, 21, 50, 41}));
    EXPECT_EQ(Grid.BoxRect(1, 5, 1, 11), (TRect{51, 21, 101, 62})); // starts above the view
}

TEST(OutlineGeometry, PointsBelowTheLastRowHitTheLastRow) {
    TDemoGrid grid;
    ShowAsOutline(grid, 3, 100, 100);
    TGridDrawInfo info;
    grid.CalcDrawInfo(info);
    EXPECT_EQ(info.VertGridBoundary, 60);
    EXPECT_EQ(grid.CalcCoordFromPoint(10, 90, info), (TGridCoord{0, 2}));
    EXPECT_EQ(grid.CalcCoordFromPoint(-1, 10, info), (TGridCoord{-1, -1}));
    EXPECT_EQ(grid.CalcCoordFromPoint(10, -1, info), (TGridCoord{-1, -1}));
    EXPECT_EQ(grid.CellRect(0, 2), (TRect{0, 40, 100, 60}));
}

TEST(OutlineGeometry, AMillionRowsCostOnlyTheirCount) {
    TDemoGrid grid;
    ShowAsOutline(grid, 1000000, 100, 110);
    TGridDrawInfo info;
    grid.CalcDrawInfo(info);
    EXPECT_EQ(info.LastFullVisibleRow, 4);
    EXPECT_EQ(info.VertGridBoundary, 110);
    EXPECT_EQ(grid.CalcMaxTopLeft({0, 999999}, info).Y, 999995);
    EXPECT_FALSE(grid.HasRowHeights());
    grid.SetRow(999999);
    EXPECT_EQ(grid.TopRow(), 999995);
    EXPECT_EQ(grid.CellRect(0, 999999), (TRect{0, 80, 100, 100}));
}

} // namespace
