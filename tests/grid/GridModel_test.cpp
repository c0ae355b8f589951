/*
 * Checks the state the grid keeps rather than its reaction to input: default values, counts, fixed
 * cells, own cell sizes, the current row and the stored form. Many tests run a table of cases on a
 * fresh object each, so no case depends on another. Refused values show up as exceptions, which a
 * helper turns into text, and the state is then read again to see that nothing changed. The arrays
 * behind own sizes are tested both directly and through the grid.
 */
#include "tests/grid/DemoGrid.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs work and returns the grid error's message, or "" when none was raised.
template <class Work> std::string GridError(Work&& work) {
    // Only grid errors are caught; another exception passes through and fails the test. Tables can
    // thus use "" as the expected message for success.
    try {
        work();
    } catch (const EInvalidGridOperation& e) {
        return e.what();
    }
    return "";
}

TEST(GridModel, StartsWithTheDefaults) {
    TDemoGrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.DefaultColWidth(), 64);
    EXPECT_EQ(grid.DefaultRowHeight(), 24);
    EXPECT_EQ(grid.GridOptions(), 31);
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid.Anchor(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid.TopLeft(), (TGridCoord{1, 1}));
    // Equal to five default cells each way: 5 x 64 = 320 and 5 x 24 = 120.
    EXPECT_EQ(grid.width(), 320);
    EXPECT_EQ(grid.height(), 120);
    EXPECT_EQ(grid.Color(), clWindow);
    EXPECT_EQ(grid.ScrollBars(), ssBoth);
    EXPECT_EQ(grid.BorderStyle(), bsSingle);
    EXPECT_TRUE(grid.TabStop());
    EXPECT_FALSE(grid.HasColWidths());
}

// A count below 1 becomes 1. The fixed rows then drop to at most one less than the count: with 3
// fixed rows, a count of 3 leaves 2 and a count of 2 leaves 1. Raising the count to 9 leaves the
// single fixed row alone.
TEST(GridModel, RowCountStaysAboveOneAndAboveTheFixedRows) {
    const struct {
        int FixedRows;
        std::int32_t Set;
        std::int32_t Rows;
        int Fixed;
    } cases[] = {
        {1, 0, 1, 0}, {1, -5, 1, 0}, {3, 3, 3, 2}, {3, 2, 2, 1}, {1, 9, 9, 1},
    };
    for (const auto& c : cases) {
        TDemoGrid grid;
        grid.SetFixedRows(c.FixedRows);
        grid.SetRowCount(c.Set);
        EXPECT_EQ(grid.RowCount(), c.Rows) << c.Set;
        EXPECT_EQ(grid.FixedRows(), c.Fixed) << c.Set;
    }
    TDemoGrid grid;
    grid.SetColCount(-1);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.FixedCols(), 0);
}

TEST(GridModel, FixedCountSettersRefuseBadValuesAndChangeNothing) {
    const struct {
        const char* Name;
        std::function<void(TDemoGrid&)> Set;
        std::string Message;
    } cases[] = {
        {"fixed cols = cols", [](TDemoGrid& g) { g.SetFixedCols(5); },
         "Fixed column count must be less then column count"},
        {"fixed rows = rows", [](TDemoGrid& g) { g.SetFixedRows(5); },
         "Fixed row count must be less then row count"},
        {"negative fixed cols", [](TDemoGrid& g) { g.SetFixedCols(-1); },
         "Grid index out of range"},
        {"negative fixed rows", [](TDemoGrid& g) { g.SetFixedRows(-1); },
         "Grid index out of range"},
        {"width beyond the columns", [](TDemoGrid& g) { g.SetColWidths(5, 10); },
         "Grid index out of range"},
        {"height beyond the rows", [](TDemoGrid& g) { g.SetRowHeights(5, 10); },
         "Grid index out of range"},
        {"width beyond 16 bits", [](TDemoGrid& g) { g.SetColWidths(4, 40000); },
         "Cell size out of range"},
        {"height beyond 16 bits", [](TDemoGrid& g) { g.SetRowHeights(4, -40000); },
         "Cell size out of range"},
    };
    // The default grid is 5 by 5, so 5 is the first index out of range and 4 the last valid one. A
    // refused setter must leave fixed counts and sizes at their defaults.
    for (const auto& c : cases) {
        TDemoGrid grid;
        EXPECT_EQ(GridError([&] { c.Set(grid); }), c.Message) << c.Name;
        EXPECT_EQ(grid.FixedCols(), 1) << c.Name;
        EXPECT_EQ(grid.FixedRows(), 1) << c.Name;
        EXPECT_EQ(grid.ColWidths(4), 64) << c.Name;
        EXPECT_EQ(grid.RowHeights(4), 24) << c.Name;
    }
}

TEST(GridModel, OwnColumnWidthsFollowTheColumnCount) {
    TDemoGrid grid;
    grid.SetColWidths(2, 80);
    EXPECT_TRUE(grid.HasColWidths());
    // Setting one width creates the whole list, and the other columns enter it with the default of
    // 64.
    EXPECT_EQ(grid.ColWidthsList(), (std::vector<int>{64, 64, 80, 64, 64}));
    grid.SetColWidths(4, 100);
    grid.SetColCount(6);
    EXPECT_EQ(grid.ColWidths(4), 100);
    EXPECT_EQ(grid.ColWidths(5), 64);
    grid.SetColCount(3);
    grid.SetColCount(5);
    EXPECT_EQ(grid.ColWidths(4), 64); // cut off, then grown again
    // A new default width discards all own widths, while the tab stops stay set.
    grid.SetDefaultColWidth(30);
    EXPECT_FALSE(grid.HasColWidths());
    EXPECT_EQ(grid.ColWidths(2), 30);
    EXPECT_TRUE(grid.TabStops(2));
}

TEST(GridModel, ExtentsArraysHoldAtMost16378Entries) {
    const struct {
        int Start;
        int Index;
        // Positive amounts insert at the index and negative ones delete the entries before it:
        // with 10 entries, index 10 and -10 empties the array, and -11 is one too many. The index
        // may equal the count, but 11 of 10 is refused.
        int Amount;
        std::string Message;
        // After an error this is the starting count: 16000 + 379 = 16379 is one over the limit, so
        // 16000 remain.
        int Count;
    } cases[] = {
        {0, 0, 16378, "", 16378},
        {0, 0, 16379, "Grid too large for operation", 0},
        {16000, 16000, 379, "Grid too large for operation", 16000},
        {10, 10, -10, "", 0},
        {10, 10, -11, "Too many rows or columns deleted", 10},
        {10, 11, 1, "Grid index out of range", 10},
        {10, -1, 1, "Grid index out of range", 10},
        {10, 3, 0, "", 10},
    };
    for (const auto& c : cases) {
        TExtents extents;
        UpdateExtents(extents, c.Start, 7);
        EXPECT_EQ(GridError([&] { ModifyExtents(extents, c.Index, c.Amount, 9); }), c.Message)
            << c.Start << " " << c.Amount;
        EXPECT_EQ(extents.Count(), c.Count) << c.Start << " " << c.Amount;
        EXPECT_EQ(extents.Exists(), c.Count > 0);
    }
    TExtents grown;
    UpdateExtents(grown, 2, 7);
    // Growing keeps the two entries of 7 and fills only the new ones with 9.
    UpdateExtents(grown, 4, 9);
    EXPECT_EQ(grown[1], 7);
    EXPECT_EQ(grown[3], 9);
}

TEST(GridModel, MoveExtentClosesTheGap) {
    TExtents extents;
    UpdateExtents(extents, 5, 0);
    for (int i = 0; i < 5; ++i) {
        extents.Set(i, static_cast<std::int16_t>(i * 10));
    }
    // The array is 0, 10, 20, 30, 40. Moving entry 1 to place 3 shifts 20 and 30 down by one, and
    // the opposite move restores the order.
    MoveExtent(extents, 1, 3);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(extents[i]);
    }
    EXPECT_EQ(values, (std::vector<int>{0, 20, 30, 10, 40}));
    MoveExtent(extents, 3, 1);
    EXPECT_EQ(extents[1], 10);
    EXPECT_EQ(extents[3], 30);
}

TEST(GridModel, GrowingBeyondTheArrayLimitRestoresTheCounts) {
    TDemoGrid grid;
    grid.SetColCount(16378);
    // The last column's own width makes the grid keep an array of the full permitted length, so
    // one more column must fail and leave both count and width as they were.
    grid.SetColWidths(16377, 12);
    EXPECT_EQ(GridError([&] { grid.SetColCount(16379); }), "Grid too large for operation");
    EXPECT_EQ(grid.ColCount(), 16378);
    EXPECT_EQ(grid.ColWidths(16377), 12);
    // Without own widths the count is not limited.
    TDemoGrid wide;
    wide.SetColCount(100000);
    EXPECT_EQ(wide.ColCount(), 100000);
}

TEST(GridModel, ShrinkingRowsMovesTheCurrentRowOnlyWhenItMustGo) {
    const struct {
        std::int32_t Row;
        std::int32_t NewRow;
        std::int32_t NewTop;
    } cases[] = {{9, 3, 3}, {2, 2, 5}};
    // Row 9 is gone when 4 rows remain, so the last row, 3, becomes current and the view follows.
    // Row 2 still exists, so row and view both stay.
    for (const auto& c : cases) {
        TDemoGrid grid;
        ShowAsOutline(grid, 10, 100, 100);
        grid.MoveTopLeft(0, 5);
        grid.MoveCurrent(0, c.Row, true);
        // Repeated because making row 2 current can scroll the view up to it.
        grid.MoveTopLeft(0, 5);
        grid.SetRowCount(4);
        EXPECT_EQ(grid.Row(), c.NewRow);
        EXPECT_EQ(grid.TopRow(), c.NewTop);
        EXPECT_EQ(grid.Log.back(), "size changed from 1x10");
    }
}

TEST(GridModel, ResetRowsLeavesTheCurrentRowToTheCaller) {
    TDemoGrid grid;
    ShowAsOutline(grid, 100, 100, 100);
    grid.SetRow(45);
    grid.Log.clear();
    // Row 45 stays current although only 40 rows are left, so the caller has to choose a valid row
    // afterwards. The view returns to the top and the whole client area is due for repainting.
    grid.ResetRows(40);
    EXPECT_EQ(grid.RowCount(), 40);
    EXPECT_EQ(grid.Row(), 45);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_TRUE(grid.Log.empty()); // no size change reported
    EXPECT_EQ(grid.PendingRegion(), QRegion(ToQRect(grid.ClientRect())));
}

TEST(GridModel, RowSetterMovesScrollsAndClicks) {
    TDemoGrid grid;
    ShowAsOutline(grid, 100, 100, 100);
    grid.SetRow(30);
    EXPECT_EQ(grid.Row(), 30);
    // Five rows fit in 100 pixels, so the view scrolls just far enough to make row 30 the last
    // visible one: 30 - 4 = 26. Setting the same row again logs no second click.
    EXPECT_EQ(grid.TopRow(), 26);
    EXPECT_EQ(grid.Log, std::vector<std::string>{"click 0,30"});
    grid.SetRow(30);
    EXPECT_EQ(grid.Log.size(), 1u);
}

TEST(GridModel, StoredExtentsAreReadBackThroughTheSetters) {
    TDemoGrid grid;
    EXPECT_FALSE(grid.StoresColWidths());
    // Six widths for five columns: the last is ignored. Two heights for five rows: the other rows
    // keep the default of 24.
    grid.ReadColWidths({10, 20, 30, 40, 50, 60});
    grid.ReadRowHeights({11, 12});
    EXPECT_EQ(grid.ColWidthsList(), (std::vector<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(grid.RowHeightsList(), (std::vector<int>{11, 12, 24, 24, 24}));
    EXPECT_TRUE(grid.StoresColWidths());
    grid.SaveCellExtents = false;
    EXPECT_FALSE(grid.StoresRowHeights());
}

TEST(GridModel, OwnExtentsTravelThroughTheStoredForm) {
    TDemoGrid plain;
    TMemoryStream empty;
    // The stream of a grid without own sizes is the baseline; own sizes must make the stored form
    // longer.
    WriteComponent(empty, plain);

    TDemoGrid source;
    source.SetColWidths(1, 90);
    source.SetRowHeights(4, 7);
    TMemoryStream stream;
    WriteComponent(stream, source);
    EXPECT_GT(stream.Bytes().size(), empty.Bytes().size());

    TDemoGrid target;
    // Writing leaves the stream at its end, so it has to go back to the start before reading.
    stream.Rewind();
    ReadComponent(stream, target);
    EXPECT_EQ(target.ColWidthsList(), (std::vector<int>{64, 90, 64, 64, 64}));
    EXPECT_EQ(target.RowHeightsList(), (std::vector<int>{24, 24, 24, 24, 7}));

    TDemoGrid untouched;
    empty.Rewind();
    ReadComponent(empty, untouched);
    EXPECT_FALSE(untouched.HasColWidths());
    EXPECT_FALSE(untouched.HasRowHeights());
}

} // namespace
