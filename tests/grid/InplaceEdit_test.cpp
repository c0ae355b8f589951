/*
 * Drives a grid's in-place editor through simulated key and mouse events and checks how text
 * travels between cell and editor. TEditGrid keeps the cell texts in a map: the editor's text
 * comes from GetEditText, and edits go back through SetEditText, which logs each call in Stored.
 * Tests prepare the grid with ShowEditable; many then open the editor by typing with TypeOnGrid
 * and send further keys to the editor itself. Beep and message box handlers are set outside the
 * grid, so a test that replaces one puts the old one back.
 */
#include "grid/InplaceEdit.h"
#include "platform/ui/Application.h"
#include "tests/grid/DemoGrid.h"

#include <QDateTime>
#include <QMouseEvent>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace {

// The demonstration table with texts in its cells, edited in place.
class TEditGrid : public TDemoGrid {
public:
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> Texts;
    std::vector<std::string> Stored;
    int Limit = 0;
    bool FailToStore = false;

    std::string GetEditText(std::int32_t col, std::int32_t row) override {
        // A cell without a text gets an empty entry here, since operator[] inserts what it does
        // not find.
        return Texts[{col, row}];
    }
    void SetEditText(std::int32_t col, std::int32_t row, const std::string& text) override {
        // Logged before the possible throw, so a failed store still shows up in Stored while Texts
        // keeps its old value.
        Stored.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + text);
        if (FailToStore) {
            throw std::runtime_error("cannot store");
        }
        Texts[{col, row}] = text;
    }
    int GetEditLimit() override { return Limit; }
};

void ShowEditable(TEditGrid& grid, TGridOptions extra = 0) {
    ShowAsTable(grid, 300, 200);
    grid.Texts[{1, 1}] = "one";
    grid.Texts[{1, 2}] = "two";
    // The options come last: with goAlwaysShowEditor the editor appears at once and needs the
    // texts to be in place.
    grid.SetGridOptions(grid.GridOptions() | goEditing | extra);
}

// Types a letter on the grid and lets the editor receive it.
TInplaceEdit& TypeOnGrid(TEditGrid& grid, Qt::Key key) {
    QTest::keyClick(&grid, key);
    QCoreApplication::processEvents();
    // ASSERT_NE would not compile here, because gtest's ASSERT macros need a function that returns
    // void.
    EXPECT_NE(grid.InplaceEditor(), nullptr);
    return *grid.InplaceEditor();
}

void PressAt(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

TEST(InplaceEdit, MovingTheCurrentCellStoresTheText) {
    for (const bool alwaysShown : {false, true}) {
        TEditGrid grid;
        ShowEditable(grid, alwaysShown ? goAlwaysShowEditor : 0);
        TInplaceEdit& editor = TypeOnGrid(grid, Qt::Key_X);
        ASSERT_EQ(editor.Text(), "x");
        // Typing has already stored the x once; clearing the list shows that leaving the cell
        // stores it again.
        grid.Stored.clear();
        QTest::keyClick(&editor, Qt::Key_Down);
        EXPECT_EQ(grid.Row(), 2);
        ASSERT_FALSE(grid.Stored.empty());
        EXPECT_EQ(grid.Stored.back(), "1,1=x");
        EXPECT_EQ(grid.Texts[std::make_pair(1, 1)], "x");
        EXPECT_EQ(grid.EditorMode(), alwaysShown);
        EXPECT_EQ(editor.isVisible(), alwaysShown);
        if (alwaysShown) {
            EXPECT_EQ(editor.Text(), "two");
            EXPECT_EQ(FromQRect(editor.geometry()), grid.CellRect(1, 2));
            EXPECT_EQ(grid.InplaceRow(), 2);
        } else {
            // A row of -1 means that the editor is attached to no cell.
            EXPECT_EQ(grid.InplaceRow(), -1);
            EXPECT_TRUE(grid.hasFocus());
        }
    }
}

TEST(InplaceEdit, EveryEditReachesTheCellAtOnce) {
    TEditGrid grid;
    ShowEditable(grid);
    TInplaceEdit& editor = TypeOnGrid(grid, Qt::Key_A);
    QTest::keyClick(&editor, Qt::Key_B);
    // The first letter replaces the old text "one" and the second is appended; each edit is stored
    // by itself.
    EXPECT_EQ(grid.Stored, (std::vector<std::string>{"1,1=a", "1,1=ab"}));
}

TEST(InplaceEdit, ALimitOfMinusOneRefusesEveryChange) {
    TEditGrid grid;
    grid.Limit = -1;
    ShowEditable(grid);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    TInplaceEdit& editor = *grid.InplaceEditor();
    EXPECT_FALSE(grid.CanEditModify());
    EXPECT_EQ(editor.Text(), "one");
    QTest::keyClick(&editor, Qt::Key_Y);
    // End before Backspace and Home before Delete put a character in reach, so that an unchanged
    // text proves a refusal.
    QTest::keyClick(&editor, Qt::Key_End);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QTest::keyClick(&editor, Qt::Key_Home);
    QTest::keyClick(&editor, Qt::Key_Delete);
    QTest::keyClick(&editor, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.Text(), "one");
    EXPECT_TRUE(grid.Stored.empty());
}

TEST(InplaceEdit, RefusedCharactersBeep) {
    struct TDigitsOnly : TEditGrid {
        bool CanEditAcceptKey(char32_t key) override { return key >= '0' && key <= '9'; }
    } grid;
    int beeps = 0;
    const TBeepHandler previous = SetBeepHandler([&] { ++beeps; });
    ShowEditable(grid);
    TInplaceEdit& editor = TypeOnGrid(grid, Qt::Key_4);
    QTest::keyClick(&editor, Qt::Key_Q);
    QTest::keyClick(&editor, Qt::Key_2);
    // Restored before beeps goes out of scope, since the handler holds a reference to it.
    SetBeepHandler(previous);
    EXPECT_EQ(editor.Text(), "42");
    EXPECT_EQ(beeps, 1);
}

// Which keys the editor leaves to the grid: the grid's current cell moves.
TEST(InplaceEdit, NavigationKeysGoToTheGrid) {
    struct Case {
        const char* what;
        bool alwaysShown;
        int caret; // -1: the whole text selected
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TGridCoord current;
    };
    const std::vector<Case> cases = {
        {"down", false, -1, Qt::Key_Down, Qt::NoModifier, {1, 2}},
        {"page down", false, 1, Qt::Key_PageDown, Qt::NoModifier, {1, 8}},
        {"right with the whole text selected", true, -1, Qt::Key_Right, Qt::NoModifier, {2, 1}},
        {"left with the whole text selected", true, -1, Qt::Key_Left, Qt::NoModifier, {1, 1}},
        {"right at the end", true, 3, Qt::Key_Right, Qt::NoModifier, {2, 1}},
        {"right inside the text", true, 1, Qt::Key_Right, Qt::NoModifier, {1, 1}},
        {"ctrl+right inside the text pages right",
         true,
         1,
         Qt::Key_Right,
         Qt::ControlModifier,
         {4, 1}},
        {"right without the editor always shown", false, 3, Qt::Key_Right, Qt::NoModifier, {1, 1}},
        {"end inside the text", true, 1, Qt::Key_End, Qt::NoModifier, {1, 1}},
    };
    // Each case starts on cell (1, 1) with the text "one", whose end is caret 3. With the editor
    // always shown, Right leaves the cell from the end of the text or with all of it selected, but
    // stays in the cell when the caret is inside; without that option it stays even at the end.
    // Ctrl+Right leaves from inside the text too.
    for (const Case& c : cases) {
        TEditGrid grid;
        ShowEditable(grid, c.alwaysShown ? goAlwaysShowEditor : 0);
        grid.MoveCurrent(2, 1, true);
        grid.MoveCurrent(1, 1, true);
        grid.SetEditorMode(true);
        ASSERT_NE(grid.InplaceEditor(), nullptr) << c.what;
        TInplaceEdit& editor = *grid.InplaceEditor();
        if (c.caret < 0) {
            editor.SelectAll();
        } else {
            editor.setCursorPosition(c.caret);
        }
        QTest::keyClick(&editor, c.key, c.modifiers);
        EXPECT_EQ(grid.Current(), c.current) << c.what;
    }
}

TEST(InplaceEdit, EnterSelectsAllOrNothingWhileTheEditorStaysShown) {
    TEditGrid grid;
    ShowEditable(grid, goAlwaysShowEditor);
    TInplaceEdit& editor = *grid.InplaceEditor();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.selectedText(), "one");
    // The whole text starts out selected, so the first Enter clears the selection and the second
    // brings it back.
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_FALSE(editor.hasSelectedText());
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.selectedText(), "one");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.Text(), "one");
}

TEST(InplaceEdit, EnterWithoutTheEditorAlwaysShownStoresAndHides) {
    TEditGrid grid;
    ShowEditable(grid);
    TInplaceEdit& editor = TypeOnGrid(grid, Qt::Key_Z);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(grid.Texts[std::make_pair(1, 1)], "z");
}

TEST(InplaceEdit, APressOnTheEditorSoonAfterOneOnTheGridIsADoubleClick) {
    TEditGrid grid;
    ShowEditable(grid);
    const QPoint cell = ToQRect(grid.CellRect(1, 1)).center();
    // The first press shows the editor over the current cell.
    PressAt(grid.viewport(), cell);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    TInplaceEdit& editor = *grid.InplaceEditor();
    ASSERT_TRUE(editor.isVisible());
    grid.Log.clear();
    // This press follows the grid's within the double-click time, so it counts as the second half
    // of a double click. ClickTime then drops to 0, which keeps a further press from pairing with
    // the same first one.
    PressAt(&editor, editor.rect().center());
    EXPECT_EQ(std::count(grid.Log.begin(), grid.Log.end(), "double click"), 1);
    EXPECT_EQ(editor.ClickTime, 0);
    // Long after the grid's press it is a plain press.
    grid.Log.clear();
    // Moves the remembered press one millisecond beyond the limit, which saves a real wait.
    editor.ClickTime = QDateTime::currentMSecsSinceEpoch() - DoubleClickTime() - 1;
    PressAt(&editor, editor.rect().center());
    EXPECT_EQ(std::count(grid.Log.begin(), grid.Log.end(), "double click"), 0);
}

TEST(InplaceEdit, AFailedStoreStillDetachesAndHidesTheEditor) {
    TEditGrid grid;
    ShowEditable(grid);
    TInplaceEdit& editor = TypeOnGrid(grid, Qt::Key_Q);
    // Set only after typing, because every keystroke stores and would already fail.
    grid.FailToStore = true;
    // The exception reaches the caller, but by then the editor has let go of its cell and is
    // hidden.
    EXPECT_THROW(grid.HideEdit(), std::runtime_error);
    EXPECT_EQ(grid.InplaceCol(), -1);
    EXPECT_EQ(grid.InplaceRow(), -1);
    EXPECT_FALSE(editor.isVisible());
}

} // namespace

namespace {

TEST(InplaceEdit, AFailedStoreWhileMovingIsShownAndTheKeyGoesNoFurther) {
    TEditGrid grid;
    ShowEditable(grid);
    TInplaceEdit& editor = TypeOnGrid(grid, Qt::Key_Q);
    grid.FailToStore = true;
    std::vector<std::string> shown;
    // A key event starts this move, and the exception from the store ends in a message box instead
    // of reaching the test. The handler collects the text and answers mrOk, so no dialog waits for
    // a user.
    const TMessageBoxHandler previous = SetMessageBoxHandler(
        [&](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
            shown.push_back(text);
            return static_cast<int>(mrOk);
        });
    QTest::keyClick(&editor, Qt::Key_Down);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(shown, std::vector<std::string>{"cannot store"});
    EXPECT_EQ(grid.InplaceRow(), -1);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.Text(), "q");
}

} // namespace
