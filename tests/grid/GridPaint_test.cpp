/*
 * Checks what a grid draws, and how little of it, from three sides: the cell calls that TDemoGrid
 * records in Drawn, the pixels of a grabbed viewport, and the region still waiting to be painted.
 * A test sizes its grid with ShowAsOutline or ShowAsTable, changes something, then forces the
 * paint with Update or lets processEvents deliver it. To see one change alone, earlier paints are
 * flushed or Drawn is cleared first, and PendingRegion is read before events run again, because
 * the paint empties it.
 */
#include "tests/grid/DemoGrid.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QImage Picture(TDemoGrid& grid) {
    return grid.viewport()->grab().toImage();
}

TEST(GridPaint, DrawsTheInvalidRowsAndFillsBelowTheLastOne) {
    TDemoGrid grid;
    ShowAsOutline(grid, 3, 100, 100);
    grid.SetColor(clRed);
    grid.Update();
    EXPECT_EQ(grid.DrawnRows(), (std::vector<std::int32_t>{0, 1, 2}));
    // Rows are 20 pixels high and Bottom is exclusive: row 2 covers y 40 to 59, so y 60 is the
    // first line of the fill and y 59 still belongs to the row.
    EXPECT_EQ(grid.Drawn[2].Rect, (TRect{0, 40, 100, 60}));
    const QImage picture = Picture(grid);
    EXPECT_EQ(picture.pixelColor(50, 60), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(50, 99), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(90, 59), QColor(Qt::red));

    // The grab above paints the viewport too, so its calls are dropped before the single row is
    // invalidated.
    grid.Drawn.clear();
    grid.InvalidateCell(0, 1);
    grid.Update();
    EXPECT_EQ(grid.DrawnRows(), std::vector<std::int32_t>{1});
}

TEST(GridPaint, AHalfVisibleRowIsDrawnWhole) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 50);
    grid.Invalidate();
    grid.Update();
    ASSERT_EQ(grid.DrawnRows(), (std::vector<std::int32_t>{0, 1, 2}));
    // The view holds two and a half rows; row 2 still gets its full rectangle down to 60, past the
    // view's edge at 50.
    EXPECT_EQ(grid.Drawn[2].Rect, (TRect{0, 40, 100, 60}));
}

TEST(GridPaint, AFirstRowBeyondTheLastPaintsOnlyTheFill) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 50);
    grid.MoveTopLeft(0, 8);
    grid.SetRowCount(5); // the current row 0 stays, so the first row stays at 8
    ASSERT_EQ(grid.TopRow(), 8);
    grid.SetColor(clRed);
    grid.Drawn.clear();
    grid.Update();
    // Rows 0 to 4 remain after the cut, so a view starting at row 8 has no row to draw. Red in two
    // opposite corners shows that the fill spans the 100 by 50 view.
    EXPECT_TRUE(grid.Drawn.empty());
    const QImage picture = Picture(grid);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(99, 49), QColor(Qt::red));
}

TEST(GridPaint, OnlyTheCurrentRowOfAFocusedGridIsFocusedAndSelected) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TDemoGrid;
    auto* other = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ShowAsOutline(*grid, 4, 100, 100);
    grid->SetRow(2);

    const struct {
        bool Focused;
        TGridDrawState Current;
    } cases[] = {{true, gdFocused | gdSelected}, {false, gdSelected}};
    for (const auto& c : cases) {
        if (c.Focused) {
            grid->SetFocus();
        } else {
            other->setFocus();
        }
        grid->Drawn.clear();
        grid->Invalidate();
        grid->Update();
        ASSERT_EQ(grid->Drawn.size(), 4u);
        for (const auto& call : grid->Drawn) {
            EXPECT_EQ(call.State, call.Row == 2 ? c.Current : 0) << call.Row;
        }
    }
}

TEST(GridPaint, FocusChangesRepaintTheSelectionOnly) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TDemoGrid;
    auto* other = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow(); // focus events come only to an active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ShowAsOutline(*grid, 10, 100, 100);
    grid->SetRow(3);
    // Flushes the repaint that SetRow asked for, so the region read below comes from the loss of
    // focus alone.
    QCoreApplication::processEvents();
    other->setFocus();
    EXPECT_EQ(grid->PendingRegion(), RegionOf({grid->CellRect(0, 3)}));
}

TEST(GridPaint, MovingTheCurrentRowInvalidatesExactlyTheTwoRows) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 200);
    grid.SetRow(4);
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid.PendingRegion().isEmpty());
    grid.SetRow(5);
    // Row 4 spans y 80 to 100 and row 5 y 100 to 120; all ten rows fit in 200 pixels, so no scroll
    // adds to the region.
    EXPECT_EQ(grid.PendingRegion(), RegionOf({{0, 80, 100, 100}, {0, 100, 100, 120}}));
    grid.Drawn.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.DrawnRows(), (std::vector<std::int32_t>{4, 5}));
}

TEST(GridPaint, AGrowingSelectionRepaintsOnlyWhatItGains) {
    TDemoGrid grid;
    ShowAsTable(grid, 300, 200); // range selection is on
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
    const QPointF local(110, 50);
    // In a move event the changed button is NoButton; the held left button goes in the buttons
    // argument, which makes this a drag.
    QMouseEvent drag(QEvent::MouseMove, local, grid.viewport()->mapToGlobal(local), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &drag);
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 2}));
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    QCoreApplication::processEvents();
    const QPointF further(110, 70);
    QMouseEvent more(QEvent::MouseMove, further, grid.viewport()->mapToGlobal(further),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &more);
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 3}));
    // The block grows from rows 1 to 2 to rows 1 to 3, so only row 3 of columns 1 and 2 is new.
    EXPECT_EQ(grid.PendingRegion(), RegionOf({grid.GridRectToScreenRect({1, 3, 2, 3}, true)}));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 70));
}

TEST(GridPaint, TheEditorCoversTheCurrentCell) {
    TDemoGrid grid;
    ShowAsTable(grid, 300, 200);
    grid.SetGridOptions(grid.GridOptions() | goEditing);
    grid.SetEditorMode(true);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    EXPECT_TRUE(grid.InplaceEditor()->isVisible());
    EXPECT_EQ(FromQRect(grid.InplaceEditor()->geometry()), grid.CellRect(1, 1));
    grid.Drawn.clear();
    grid.Invalidate();
    grid.Update();
    for (const auto& call : grid.Drawn) {
        EXPECT_FALSE(call.Col == 1 && call.Row == 1);
    }
    // Without this the loop above would pass on a grid that drew nothing at all.
    EXPECT_FALSE(grid.Drawn.empty());
}

// The demonstration: a table with fixed cells, grid lines, a selected block
// and the grid's own drawing, saved for a look.
TEST(GridPaint, DemonstrationTable) {
    TDemoGrid grid;
    grid.SetColCount(8);
    ShowAsTable(grid, 330, 150);
    // Down moves from (1, 1) to (1, 2), which becomes the anchor; the shifted keys then carry the
    // other corner two columns right and one row down to (3, 3).
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, 3, 3}));
    QCoreApplication::processEvents();
    const QImage picture = grid.grab().toImage();
    const QString artifacts = qEnvironmentVariable("ROOTLINE_ARTIFACTS", "artifacts");
    QDir().mkpath(artifacts);
    EXPECT_TRUE(picture.save(artifacts + "/grid-demonstration.png"));

    const QImage client = Picture(grid);
    const TRect selected = grid.CellRect(1, 2);
    const TRect focused = grid.CellRect(3, 3);
    EXPECT_EQ(client.pixelColor(selected.Left + 1, selected.Bottom - 2), ToQColor(clHighlight));
    // The corner the keys ended on keeps the window colour although it lies inside the selection.
    EXPECT_EQ(client.pixelColor(focused.Left + 2, focused.Bottom - 2), ToQColor(clWindow));
    EXPECT_EQ(grid.Drawn.front().State & gdFixed, 0);
}

} // namespace
