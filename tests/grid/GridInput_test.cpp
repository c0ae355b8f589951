/*
 * Drives a shown grid with keys, mouse events and timer ticks, then checks its current cell, top
 * row, state and log. Key events go to the grid itself and mouse events to its viewport, so points
 * are in viewport coordinates. Selection ticks are made by calling the timer handler directly,
 * which keeps the results independent of real time. Tests with a table of cases build a new grid
 * for each case, except where the steps are meant to follow one another.
 */
#include "platform/ui/Application.h"
#include "tests/grid/DemoGrid.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Sends a mouse move with the left button held, as while selecting.
void DragTo(TDemoGrid& grid, int x, int y) {
    const QPointF local(x, y);
    // A move is caused by no button, so the held left button appears only in the set of pressed
    // buttons. sendEvent delivers at once, so the caller can check the grid right after.
    QMouseEvent move(QEvent::MouseMove, local, grid.viewport()->mapToGlobal(local), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
}

// A client height of 400 holds 20 rows of 20 pixels, so the last possible top row is 80. A page
// moves both row and view by 19: page up from 30 gives 11, and page down from 90 would give 109
// and stops at 99 with top 80. With Ctrl, page down goes to the last visible row and page up to
// the top row, and neither scrolls.
TEST(GridKeys, NavigationKeysMoveTheCurrentRowAndTheView) {
    // 100 rows, 20 of them fully visible.
    const struct {
        const char* Name;
        std::int32_t Row, Top;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::int32_t NewRow, NewTop;
        // True in exactly the cases where the current row changes; scrolling alone or a key
        // without effect gives no click.
        bool Clicked;
    } cases[] = {
        {"down", 0, 0, Qt::Key_Down, Qt::NoModifier, 1, 0, true},
        {"down on the last row", 99, 80, Qt::Key_Down, Qt::NoModifier, 99, 80, false},
        {"up on the first row", 0, 0, Qt::Key_Up, Qt::NoModifier, 0, 0, false},
        {"down below the view", 19, 0, Qt::Key_Down, Qt::NoModifier, 20, 1, true},
        {"page down", 0, 0, Qt::Key_PageDown, Qt::NoModifier, 19, 19, true},
        {"page down near the end", 90, 80, Qt::Key_PageDown, Qt::NoModifier, 99, 80, true},
        {"page up", 30, 30, Qt::Key_PageUp, Qt::NoModifier, 11, 11, true},
        {"ctrl+down scrolls only", 0, 0, Qt::Key_Down, Qt::ControlModifier, 0, 1, false},
        {"ctrl+up at the top", 5, 0, Qt::Key_Up, Qt::ControlModifier, 5, 0, false},
        {"ctrl+page down", 3, 0, Qt::Key_PageDown, Qt::ControlModifier, 19, 0, true},
        {"ctrl+page up", 25, 10, Qt::Key_PageUp, Qt::ControlModifier, 10, 10, true},
        {"ctrl+end", 0, 0, Qt::Key_End, Qt::ControlModifier, 99, 80, true},
        {"ctrl+home", 50, 40, Qt::Key_Home, Qt::ControlModifier, 0, 0, true},
        {"home alone", 50, 40, Qt::Key_Home, Qt::NoModifier, 50, 40, false},
        {"end alone", 50, 40, Qt::Key_End, Qt::NoModifier, 50, 40, false},
        {"right in one column", 50, 40, Qt::Key_Right, Qt::NoModifier, 50, 40, false},
    };
    for (const auto& c : cases) {
        TDemoGrid grid;
        ShowAsOutline(grid, 100, 100, 400);
        // Each case starts from its own view and row. The assertion makes sure that selecting the
        // row did not scroll the view away, as the expected top row counts from there. Entries
        // logged by this setup are dropped before the key is sent.
        grid.MoveTopLeft(0, c.Top);
        grid.MoveCurrent(0, c.Row, true);
        ASSERT_EQ(grid.TopRow(), c.Top) << c.Name;
        grid.Log.clear();
        QTest::keyClick(&grid, c.Key, c.Modifiers);
        EXPECT_EQ(grid.Row(), c.NewRow) << c.Name;
        EXPECT_EQ(grid.TopRow(), c.NewTop) << c.Name;
        // rfind with position 0 matches only at the start of an entry. The log also holds key
        // entries, so it is searched instead of compared as a whole.
        const bool clicked = std::any_of(grid.Log.begin(), grid.Log.end(),
                                         [](auto& entry) { return entry.rfind("click", 0) == 0; });
        EXPECT_EQ(clicked, c.Clicked) << c.Name;
    }
}

TEST(GridKeys, TheGridHandlesAKeyBeforeTheDerivedGridSeesIt) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 100);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_Plus);
    // The click comes before "key 40", and that entry already names row 1, since the grid moved
    // first. Return keeps its key code 13, but its character arrives as 0 because the grid has
    // consumed it. The plus sign passes through unchanged as 43.
    EXPECT_EQ(grid.Log, (std::vector<std::string>{"click 0,1", "key 40 on row 1", "key 13 on row 1",
                                                  "char 0", "char 43"}));
}

// The outline layout sets all options to 0, so editing is not enabled. The mode still switches: F2
// turns it on, and Return turns it off and then on again.
TEST(GridKeys, EnterAndF2SwitchTheEditorModeWithoutAnEditor) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 100);
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_TRUE(grid.EditorMode());
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(grid.EditorMode());
    // Called while the mode is on but no editor exists; it must not create one.
    grid.HideEdit();
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
}

// Column 0 is fixed, so Tab from column 4 goes to column 1 of the next row, and Backtab goes from
// there back to column 4 of the row above. Each step starts where the one before ended.
TEST(GridKeys, TabMovesBetweenCellsAndWraps) {
    TDemoGrid grid;
    ShowAsTable(grid, 300, 200);
    grid.SetGridOptions(grid.GridOptions() | goTabs);
    const struct {
        Qt::Key Key;
        TGridCoord Cell;
    } steps[] = {
        {Qt::Key_Tab, {2, 1}}, {Qt::Key_Tab, {3, 1}},     {Qt::Key_Tab, {4, 1}},
        {Qt::Key_Tab, {1, 2}}, {Qt::Key_Backtab, {4, 1}}, {Qt::Key_Backtab, {3, 1}},
    };
    for (const auto& step : steps) {
        QTest::keyClick(&grid, step.Key,
                        step.Key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(grid.Current(), step.Cell);
        // The anchor moves along with the current cell, so tabbing leaves no range of cells
        // selected.
        EXPECT_EQ(grid.Anchor(), step.Cell);
    }
}

TEST(GridKeys, TypingOnAnEditableGridShowsTheEditorWithTheCharacter) {
    TDemoGrid grid;
    ShowAsTable(grid, 300, 200);
    grid.SetGridOptions(grid.GridOptions() | goEditing);
    QTest::keyClick(&grid, Qt::Key_X, Qt::NoModifier);
    // An assertion that ends the test, because the lines below use the pointer. Events are then
    // processed so that the editor is in place before its visibility and geometry are read.
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.InplaceEditor()->isVisible());
    EXPECT_EQ(FromQRect(grid.InplaceEditor()->geometry()), grid.CellRect(1, 1));
    EXPECT_EQ(grid.InplaceEditor()->Text(), "x");
}

TEST(GridMouse, AClickBelowTheLastRowMakesTheLastRowCurrent) {
    TDemoGrid grid;
    ShowAsOutline(grid, 3, 100, 100);
    // Three rows of 20 pixels end at y 60, so y 90 is below them and counts as row 2. The press
    // already moves the row and starts the timer.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 90));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.GridState(), gsSelecting);
    EXPECT_TRUE(grid.TimerRunning(TCustGrid::SelectionTimer));
    EXPECT_TRUE(grid.Log.empty()); // the click comes with the release
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 90));
    EXPECT_EQ(grid.Log, std::vector<std::string>{"click 0,2"});
    EXPECT_EQ(grid.GridState(), gsNormal);
    EXPECT_FALSE(grid.TimerRunning(TCustGrid::SelectionTimer));
}

TEST(GridMouse, DraggingSelectsTheRowUnderThePointer) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 100);
    std::vector<std::string> events;
    grid.OnMouseDown = [&](TMouseButton, TShiftState, int, int) { events.push_back("down"); };
    grid.OnMouseUp = [&](TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    // With rows of 20 pixels, y 10 is in row 0, y 50 in row 2 and y 95 in row 4. The row follows
    // the pointer at each move, but only the release logs a click, for the final row. The mouse
    // handlers fire once each.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    DragTo(grid, 10, 50);
    EXPECT_EQ(grid.Row(), 2);
    DragTo(grid, 10, 95); // the partly visible row is left to the timer
    EXPECT_EQ(grid.Row(), 4);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 95));
    EXPECT_EQ(grid.Log, std::vector<std::string>{"click 0,4"});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

TEST(GridMouse, HoldingTheButtonBelowTheGridMovesOneRowPerTick) {
    TDemoGrid grid;
    ShowAsOutline(grid, 100, 100, 100);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
    // The pointer is now below the 100-pixel client area, and the move itself leaves the row at 2.
    // Only the ticks advance it.
    DragTo(grid, 10, 150);
    EXPECT_EQ(grid.Row(), 2);
    // Rows 0 to 4 fit in the view, so the top row stays 0 until row 5 becomes current. From then
    // on the view scrolls one row with each tick.
    const struct { std::int32_t Row, Top; } ticks[] = {{3, 0}, {4, 0}, {5, 1}, {6, 2}};
    for (const auto& tick : ticks) {
        grid.HandleTimer(TCustGrid::SelectionTimer);
        EXPECT_EQ(grid.Row(), tick.Row);
        EXPECT_EQ(grid.TopRow(), tick.Top);
    }
    grid.HandleTimer(7); // another timer moves nothing
    EXPECT_EQ(grid.Row(), 6);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 150));
    EXPECT_EQ(grid.Log, std::vector<std::string>{"click 0,6"});
    // The release has ended the selection, so a tick that still comes in must not move the row.
    grid.HandleTimer(TCustGrid::SelectionTimer);
    EXPECT_EQ(grid.Row(), 6);
}

TEST(GridMouse, APressThatLeavesAnotherControlActiveDoesNothing) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout makes the window the parent of both controls, so the window deletes them and the
    // test does not.
    auto* grid = new TDemoGrid;
    auto* other = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ShowAsOutline(*grid, 10, 100, 100);
    // Set only now, because ShowAsOutline asks for the focus for the grid itself. From here on a
    // press cannot make the grid the active control, so y 50 does not select row 2.
    grid->setFocusProxy(other); // taking the focus hands it on
    bool fired = false;
    grid->OnMouseDown = [&](TMouseButton, TShiftState, int, int) { fired = true; };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(grid->Log.empty());
    EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST(GridMouse, ADoubleClickReachesTheHook) {
    TDemoGrid grid;
    ShowAsOutline(grid, 10, 100, 100);
    int fired = 0;
    grid.OnDblClick = [&] { ++fired; };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    // The double click adds its own entry and no second "click". The handler count shows that the
    // event is still raised when a derived grid overrides the hook.
    EXPECT_EQ(grid.Log, (std::vector<std::string>{"click 0,1", "double click"}));
    EXPECT_EQ(fired, 1);
}

TEST(GridMouse, BoundariesInTheFixedCellsCanBeDragged) {
    const struct {
        TGridOptions Option;
        QPoint Press, Release;
        TCursor Cursor;
        int Col, Row; // the sized column or row, -1 for none
        // The old size plus the distance dragged. Column 1 covers x 51 to 100 with its line at
        // 101, so dragging from 101 to 121 gives 50 + 20 = 70. Row 1 has its line at y 41, and
        // dragging that to 51 gives 20 + 10 = 30.
        int Size;
    } cases[] = {
        {goColSizing, {101, 10}, {121, 10}, crHSplit, 1, -1, 70},
        {goRowSizing, {10, 41}, {10, 51}, crVSplit, -1, 1, 30},
    };
    for (const auto& c : cases) {
        TDemoGrid grid;
        ShowAsTable(grid, 300, 200);
        grid.SetGridOptions(grid.GridOptions() | c.Option);
        EXPECT_EQ(grid.CursorAt(c.Press.x(), c.Press.y()), c.Cursor);
        // Ten pixels further along both axes there is no boundary to grab, so the cursor is the
        // default one.
        EXPECT_EQ(grid.CursorAt(c.Press.x() + 10, c.Press.y() + 10), crDefault);
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, c.Press);
        EXPECT_NE(grid.GridState(), gsNormal);
        EXPECT_TRUE(grid.SizingLineShown());
        DragTo(grid, c.Release.x(), c.Release.y());
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, c.Release);
        EXPECT_EQ(grid.GridState(), gsNormal);
        EXPECT_FALSE(grid.SizingLineShown());
        if (c.Col >= 0) {
            EXPECT_EQ(grid.ColWidths(c.Col), c.Size);
        } else {
            EXPECT_EQ(grid.RowHeights(c.Row), c.Size);
        }
        EXPECT_EQ(grid.Current(), (TGridCoord{1, 1})); // sizing selects nothing
    }
}

TEST(GridMouse, RowsAndColumnsCanBeDraggedToAnotherPlace) {
    const struct {
        const char* Name;
        TGridOptions Option;
        // Gives row or column 2 a size of 30, unlike its neighbours, so that the checks can see
        // the size move with it.
        std::function<void(TDemoGrid&)> Prepare;
        QPoint Press, Release;
        TGridState State;
        std::string Logged;
        TGridCoord Current;
        std::function<int(TDemoGrid&, int)> Size;
    } cases[] = {
        {"row",
         goRowMoving,
         [](TDemoGrid& g) { g.SetRowHeights(2, 30); },
         {10, 50},
         {10, 110},
         gsRowMoving,
         "row moved 2 to 4",
         {2, 4},
         [](TDemoGrid& g, int i) { return g.RowHeights(i); }},
        // Tab-stop flags left from before a change of the default width
        // still move with the widths.
        {"column after a new default width",
         goColMoving,
         [](TDemoGrid& g) {
             // The first width gives the grid its own widths, and the new default width drops them
             // again. The count goes to 4 and back to 5 in between, and the last call creates own
             // widths once more.
             g.SetColWidths(1, 50);
             g.SetColCount(4);
             g.SetDefaultColWidth(50);
             g.SetColCount(5);
             g.SetColWidths(2, 30);
         },
         {110, 10},
         {200, 10},
         gsColMoving,
         "column moved 2 to 4",
         {4, 2},
         [](TDemoGrid& g, int i) { return g.ColWidths(i); }},
    };
    // A failed drag would reach the user as a message.
    std::vector<std::string> messages;
    // The replacement answers at once, so no message box can hold up the test, and keeps the text
    // for the check at the end.
    const TMessageBoxHandler previous = SetMessageBoxHandler(
        [&](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
            messages.push_back(text);
            return static_cast<int>(mrOk);
        });
    for (const auto& c : cases) {
        TDemoGrid grid;
        ShowAsTable(grid, 300, 200);
        grid.SetGridOptions(grid.GridOptions() | c.Option);
        // Row and column 2 are the ones dragged, so the current cell has to travel with them:
        // (2,2) becomes (2,4) or (4,2).
        grid.MoveCurrent(2, 2, true);
        c.Prepare(grid);
        grid.Log.clear();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, c.Press);
        EXPECT_EQ(grid.GridState(), c.State) << c.Name;
        EXPECT_TRUE(grid.MoveLineShown()) << c.Name;
        DragTo(grid, c.Release.x(), c.Release.y());
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, c.Release);
        EXPECT_EQ(grid.Log, std::vector<std::string>{c.Logged}) << c.Name;
        EXPECT_EQ(grid.Current(), c.Current) << c.Name;
        // Entry 2 lands at 4 with its size of 30. The former entry 3 closes the gap at 2 and
        // brings its default size, 20 for a row or 50 for a column.
        EXPECT_EQ(c.Size(grid, 4), 30) << c.Name;
        EXPECT_EQ(c.Size(grid, 2), c.Option == goRowMoving ? 20 : 50) << c.Name;
        EXPECT_FALSE(grid.MoveLineShown()) << c.Name;
        EXPECT_EQ(grid.GridState(), gsNormal) << c.Name;
    }
    // The handler refers to the local list of messages, so it must be removed before this function
    // returns. The loop uses only EXPECT checks, which do not leave the function, so a failed
    // check still gets here.
    SetMessageBoxHandler(previous);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
