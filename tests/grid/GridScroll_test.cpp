/*
 * Checks how scrolling moves the first visible row or column, what it repaints, and where the
 * thumbs of the scroll bars end up. Requests enter through ModifyScrollBar, MoveTopLeft,
 * MoveCurrent or the Qt bar itself, and the tests read back TopRow, LeftCol or ColOffset next to
 * ScrollPos. Thumb positions run from 0 to 32767 when the grid scrolls by cells, and count pixels
 * when a single column is wider than the view. Several tests flush pending repaints with
 * processEvents so that the next step's region stands alone.
 */
#include "tests/grid/DemoGrid.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// The outline view's grid: 100 rows of 20 pixels, 5 of them on screen.
class OutlineScroll : public testing::Test {
protected:
    OutlineScroll() { ShowAsOutline(Grid, 100, 100, 100, ssVertical); }
    QImage Picture() { return Grid.viewport()->grab().toImage(); }
    TDemoGrid Grid;
};

TEST_F(OutlineScroll, OneRowShiftsThePixelsAndRepaintsOneStrip) {
    // A first row of one pixel shifts the picture by one pixel, not by a
    // repaint of everything.
    const struct {
        int FirstHeight;
        TRect Strip;
    } cases[] = {{20, {0, 80, 100, 100}}, {1, {0, 99, 100, 100}}};
    // Leaving a 20-pixel row 0 moves the picture up by 20 and exposes y 80 to 100; leaving a
    // 1-pixel one exposes only y 99 to 100. Both strips belong to row 5, whose bottom edge is at
    // 100 once row 1 is on top.
    for (const auto& c : cases) {
        Grid.SetRowHeights(0, c.FirstHeight);
        Grid.MoveTopLeft(0, 0);
        QCoreApplication::processEvents();
        Grid.Drawn.clear();
        Grid.ModifyScrollBar(sbVertical, scLineDown, 0);
        EXPECT_EQ(Grid.TopRow(), 1);
        EXPECT_EQ(Grid.PendingRegion(), RegionOf({c.Strip})) << c.FirstHeight;
        QCoreApplication::processEvents();
        EXPECT_EQ(Grid.DrawnRows(), std::vector<std::int32_t>{5}) << c.FirstHeight;
        // The shifted picture is the one a full repaint gives.
        const QImage scrolled = Picture();
        Grid.Invalidate();
        Grid.Update();
        EXPECT_EQ(scrolled, Picture()) << c.FirstHeight;
    }
}

TEST_F(OutlineScroll, AJumpFartherThanTheScreenRepaintsEverything) {
    Grid.MoveTopLeft(0, 5);
    // Five rows of 20 make 100 pixels, the full height of the view, so no drawn line can be
    // reused.
    EXPECT_EQ(Grid.PendingRegion(), RegionOf({Grid.ClientRect()}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid.DrawnRows(), (std::vector<std::int32_t>{5, 6, 7, 8, 9}));
}

TEST_F(OutlineScroll, TheCurrentRowIsScrolledIntoView) {
    const struct {
        std::int32_t Top, Row, NewTop;
    } cases[] = {
        {0, 12, 8},   // below the view: becomes the last fully visible row
        {30, 10, 10}, // above the view: becomes the top row
        {30, 33, 30}, // inside: no scroll
    };
    for (const auto& c : cases) {
        Grid.MoveTopLeft(0, c.Top);
        // Five rows fit, so showing row 12 at the bottom puts row 12 - 4 = 8 on top.
        Grid.MoveCurrent(0, c.Row, true);
        EXPECT_EQ(Grid.TopRow(), c.NewTop) << c.Row;
    }
}

TEST_F(OutlineScroll, RefusedMovesChangeAndRepaintNothing) {
    QCoreApplication::processEvents();
    // Row 100 and column 1 are each one past the end. Coordinates outside the grid throw, while a
    // move refused through AllowSelect just leaves the current row where it was.
    EXPECT_THROW(Grid.MoveCurrent(0, 100, true), EInvalidGridOperation);
    EXPECT_THROW(Grid.MoveCurrent(1, 0, true), EInvalidGridOperation);
    EXPECT_THROW(Grid.MoveCurrent(0, -1, true), EInvalidGridOperation);
    Grid.AllowSelect = false;
    Grid.MoveCurrent(0, 3, true);
    EXPECT_EQ(Grid.Row(), 0);
    EXPECT_TRUE(Grid.PendingRegion().isEmpty());
}

// A page is four rows, one less than fit, so one row stays in view: page down goes from 10 to 14.
TEST_F(OutlineScroll, ScrollBarCodesMoveTheFirstRow) {
    const struct {
        const char* Name;
        std::int32_t Top;
        int Code, Pos;
        TGridOptions Options;
        std::int32_t NewTop;
        int Thumb;
    } cases[] = {
        {"line down", 0, scLineDown, 0, 0, 1, 331},
        {"line up", 10, scLineUp, 0, 0, 9, 2979},
        {"line up at the top", 0, scLineUp, 0, 0, 0, 0},
        {"page down", 10, scPageDown, 0, 0, 14, 4634},
        {"page up", 14, scPageUp, 0, 0, 10, 3310},
        {"thumb released at the bottom", 0, scThumbPosition, 32767, 0, 95, 31443},
        {"thumb released halfway", 0, scThumbPosition, 16384, 0, 48, 15887},
        {"thumb dragged", 0, scThumbTrack, 16384, 0, 0, 0},
        {"thumb dragged, tracking", 0, scThumbTrack, 16384, goThumbTracking, 48, 15887},
        {"to the start", 50, scTop, 0, 0, 0, 0},
        {"to the end", 0, scBottom, 0, 0, 95, 31443},
        {"line down past the last page", 98, scLineDown, 0, 0, 99, 32767},
        {"line down at the last row", 99, scLineDown, 0, 0, 99, 32767},
    };
    // A released thumb is read against the top row of the last full page, 95: 16384 * 95 / 32767
    // is just over 47.5, giving row 48. The thumb is then placed against the last row, 99: 48 *
    // 32767 / 99 = 15887. It therefore settles a little short of where it was dropped, and line
    // down can go on past 95 to 99.
    for (const auto& c : cases) {
        Grid.SetGridOptions(c.Options);
        Grid.MoveTopLeft(0, c.Top);
        Grid.ModifyScrollBar(sbVertical, c.Code, c.Pos);
        EXPECT_EQ(Grid.TopRow(), c.NewTop) << c.Name;
        EXPECT_EQ(Grid.ScrollPos(sbVertical), c.Thumb) << c.Name;
        EXPECT_EQ(Grid.verticalScrollBar()->value(), c.Thumb) << c.Name;
    }
}

TEST_F(OutlineScroll, TheBarsActionsReachTheGrid) {
    Grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Grid.TopRow(), 1);
    EXPECT_EQ(Grid.verticalScrollBar()->value(), 331);
    Grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // The bar's maximum leads to the last full page, rows 95 to 99, not to row 99 on top.
    EXPECT_EQ(Grid.TopRow(), 95);
}

TEST(GridScrollBars, AVerticalBarIsShownEvenWhenAllRowsFit) {
    const struct {
        std::int32_t Rows;
        std::int32_t Top;
        int Thumb;
    } cases[] = {{1, 0, 0}, {3, 2, 32767}};
    for (const auto& c : cases) {
        TDemoGrid grid;
        ShowAsOutline(grid, c.Rows, 100, 100, ssVertical);
        // Even with all rows in view, line down moves the first row on until the last row is on
        // top: three rows end at row 2 with the thumb at 2 * 32767 / 2 = 32767. A single row has
        // nowhere to go.
        grid.ModifyScrollBar(sbVertical, scBottom, 0);
        grid.ModifyScrollBar(sbVertical, scLineDown, 0);
        grid.ModifyScrollBar(sbVertical, scLineDown, 0);
        EXPECT_TRUE(grid.ScrollBarShown(sbVertical));
        EXPECT_EQ(grid.ScrollRangeMax(sbVertical), 32767);
        EXPECT_EQ(grid.TopRow(), c.Top);
        EXPECT_EQ(grid.ScrollPos(sbVertical), c.Thumb);
    }
}

TEST(GridScrollBars, OneColumnScrollsByPixels) {
    TDemoGrid grid;
    ShowAsOutline(grid, 5, 100, 100, ssHorizontal);
    grid.SetDefaultColWidth(grid.ClientWidth() + 100);
    // The range is the part of the column outside the view: (client width + 100) - client width =
    // 100 pixels.
    EXPECT_EQ(grid.ScrollRangeMax(sbHorizontal), 100);
    const int step = grid.Canvas().TextWidth("0");
    ASSERT_GT(step, 0);
    QCoreApplication::processEvents();
    grid.ModifyScrollBar(sbHorizontal, scLineDown, 0);
    EXPECT_EQ(grid.ColOffset(), step);
    EXPECT_EQ(grid.ScrollPos(sbHorizontal), step);
    grid.ModifyScrollBar(sbHorizontal, scBottom, 0);
    EXPECT_EQ(grid.ColOffset(), 100);
    // Flushed so that the empty region below proves that the step at the limit repainted nothing.
    QCoreApplication::processEvents();
    grid.ModifyScrollBar(sbHorizontal, scLineDown, 0);
    EXPECT_EQ(grid.ColOffset(), 100);
    EXPECT_TRUE(grid.PendingRegion().isEmpty());
    grid.ModifyScrollBar(sbHorizontal, scThumbPosition, 40);
    EXPECT_EQ(grid.ColOffset(), 40);
    EXPECT_EQ(grid.ScrollPos(sbHorizontal), 40);
    // A range that shrinks below the offset takes the offset with it.
    grid.SetDefaultColWidth(grid.ClientWidth() + 30);
    EXPECT_EQ(grid.ScrollRangeMax(sbHorizontal), 30);
    EXPECT_EQ(grid.ColOffset(), 30);
    EXPECT_EQ(grid.ScrollPos(sbHorizontal), 30);
    grid.resize(grid.width() + 10, grid.height());
    // Ten more pixels of view leave 30 - 10 = 20 hidden, and the offset follows.
    EXPECT_EQ(grid.ColOffset(), 20);
    QCoreApplication::processEvents();
    grid.Drawn.clear();
    grid.Invalidate();
    grid.Update();
    ASSERT_FALSE(grid.Drawn.empty());
    EXPECT_EQ(grid.Drawn[0].Rect.Left, -20);
    grid.SetScrollBars(ssNone); // no bar, no offset
    EXPECT_EQ(grid.ColOffset(), 0);
}

TEST(GridScrollBars, ManyColumnsScrollByCells) {
    TDemoGrid grid;
    ShowAsTable(grid, 200, 105);
    grid.SetScrollBars(ssBoth);
    EXPECT_TRUE(grid.ScrollBarShown(sbHorizontal));
    grid.ModifyScrollBar(sbHorizontal, scBottom, 0);
    TGridDrawInfo info;
    grid.CalcDrawInfo(info);
    EXPECT_EQ(grid.LeftCol(), grid.CalcMaxTopLeft({4, 99}, info).X);
    EXPECT_EQ(grid.ScrollPos(sbHorizontal), 32767);
    grid.ModifyScrollBar(sbHorizontal, scTop, 0);
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_EQ(grid.ScrollPos(sbHorizontal), 0);
}

TEST(GridScrollBars, TheWindowStyleDecidesWhichBarsAndBorderThereAre) {
    const struct {
        TScrollStyle Bars;
        TBorderStyle Border;
        bool Horz, Vert, Framed;
    } cases[] = {
        {ssNone, bsNone, false, false, false},
        {ssVertical, bsSingle, false, true, true},
        {ssHorizontal, bsNone, true, false, false},
        {ssBoth, bsSingle, true, true, true},
    };
    for (const auto& c : cases) {
        TDemoGrid grid; // more columns than fit
        grid.SetColCount(20);
        grid.show();
        grid.SetScrollBars(c.Bars);
        grid.SetBorderStyle(c.Border);
        // Twenty columns overflow the view, yet ssVertical shows no horizontal bar: the style
        // decides, not the content.
        EXPECT_EQ(grid.ScrollBarShown(sbHorizontal), c.Horz) << c.Bars;
        EXPECT_EQ(grid.ScrollBarShown(sbVertical), c.Vert) << c.Bars;
        EXPECT_EQ(grid.frameWidth() > 0, c.Framed) << c.Bars;
    }
}

TEST(GridScrollBars, LongMulDivRoundsWithoutOverflow) {
    const struct {
        std::uint32_t A, B, C, Result;
    } cases[] = {
        {1, 32767, 99, 331},
        {95, 32767, 99, 31443},
        {0, 32767, 99, 0},
        {5, 32767, 0, 0},
        {1, 1, 2, 1},
        {1, 1, 3, 0},
        {32767, 999999, 32767, 999999},
        {4000000000u, 2, 4000000000u, 2},
    };
    // A * B / C is rounded to the nearest integer with halves going up (1/2 gives 1, 1/3 gives 0),
    // and a zero C gives 0. The product 4000000000 * 2 exceeds 32 bits, so it must not be cut to
    // that size before the division.
    for (const auto& c : cases) {
        EXPECT_EQ(TCustGrid::LongMulDiv(c.A, c.B, c.C), c.Result) << c.A << " " << c.B;
    }
}

} // namespace
