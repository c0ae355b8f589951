/*
 * Sends keys, characters and mouse events to a TRootline in a test window and checks the current
 * row, the selected node, the row count and the reported paths. Most tests read SmallDrive first,
 * and their numbers follow from its eight directories. A right press zooms: the pressed node
 * becomes the top node, and a right press on the top row goes back out. One test plays random
 * input and holds the whole state against BrokenViewState after each step.
 */
#include "platform/ui/Application.h"
#include "support/TreeShape.h"
#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr int RowHeight = 20;

// Counts the beeps for as long as it lives.
class TBeepCounter {
public:
    // Count is declared before previous_, so it is already 0 when the handler is put in place. The
    // handler holds this object's address: the destructor puts the earlier handler back while
    // Count still exists, and an instance must not be copied.
    TBeepCounter() : previous_(SetBeepHandler([this] { ++Count; })) {}
    ~TBeepCounter() { SetBeepHandler(previous_); }
    int Count = 0;

private:
    TBeepHandler previous_;
};

TOutlineNode* Child(TOutlineNode* node, std::int32_t position) {
    return node->ChildAt(position);
}

// SmallDrive's nodes by their paths below the top.
TOutlineNode* Alpha(TRootline& v) {
    // Counts from the node that is the top now, so this is alpha only while c: is the top; a zoom
    // changes TopNode().
    return Child(v.Tree().TopNode(), 0);
}
TOutlineNode* Omega(TRootline& v) {
    return Child(v.Tree().TopNode(), 1);
}

// The selected node as the view derives it when one is needed: the node of
// the current row while none is selected.
std::string SelectedName(TRootline& view) {
    view.SelectedItemIndex();
    return std::string(view.SelectedNode()->Name());
}

std::string CurrentRowName(TRootline& view) {
    // VisibleNode counts from 1 below the root, so row 0 is visible node 1.
    return std::string(view.RootNode()->VisibleNode(view.Row() + 1)->Name());
}

void PressRow(TRootline& view, Qt::MouseButton button, std::int32_t row) {
    // Aims at the middle of the row: with TopRow() 0, row 2 is pressed at y = 2 * 20 + 10 = 50.
    // The row must be on screen, or the point lies outside the view.
    QTest::mousePress(view.viewport(), button, Qt::NoModifier,
                      QPoint(60, (row - view.TopRow()) * RowHeight + 10));
}
void ClickRow(TRootline& view, Qt::MouseButton button, std::int32_t row) {
    PressRow(view, button, row);
    // TopRow() is read again here, because the press may have zoomed or scrolled and the same row
    // number can then lie elsewhere.
    QTest::mouseRelease(view.viewport(), button, Qt::NoModifier,
                        QPoint(60, (row - view.TopRow()) * RowHeight + 10));
}

TEST(RootlineKeys, EachKeyOfTheTableSelectsExpandsOrBeeps) {
    // Rows of SmallDrive: c:, alpha, omega, tiny; with alpha expanded: c:,
    // alpha, beta, delta, omega, tiny.
    auto expandAlpha = [](TRootline& v) { Alpha(v)->SetExpanded(true); };
    auto nothing = [](TRootline&) {};
    // Setup and StartRow bring the view to its start; Selected, Row, Rows and Beeps are what the
    // key leaves. Ctrl with the keypad star, pressed on omega, opens all eight directories: beta,
    // gamma and delta then lie above omega and move it from row 2 to 5. The star alone opens
    // alpha's subtree only, so zeta stays hidden and 7 rows show.
    const struct {
        const char* Name;
        std::function<void(TRootline&)> Setup;
        std::int32_t StartRow;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::string Selected;
        std::int32_t Row, Rows;
        int Beeps;
    } cases[] = {
        {"home", nothing, 3, Qt::Key_Home, Qt::NoModifier, "c:", 0, 4, 0},
        {"end", expandAlpha, 1, Qt::Key_End, Qt::NoModifier, "tiny", 5, 6, 0},
        {"enter expands", nothing, 1, Qt::Key_Return, Qt::NoModifier, "alpha", 1, 6, 0},
        {"enter collapses", expandAlpha, 1, Qt::Key_Return, Qt::NoModifier, "alpha", 1, 4, 0},
        {"ctrl+keypad multiply expands everything", nothing, 2, Qt::Key_Asterisk,
         Qt::KeypadModifier | Qt::ControlModifier, "omega", 5, 8, 0},
        // The key selects the row's node, its character expands the node's subtree.
        {"keypad multiply alone", nothing, 1, Qt::Key_Asterisk, Qt::KeypadModifier, "alpha", 1, 7,
         0},
        {"right on an expanded node", expandAlpha, 1, Qt::Key_Right, Qt::NoModifier, "beta", 2, 6,
         0},
        {"right on a collapsed node", nothing, 1, Qt::Key_Right, Qt::NoModifier, "alpha", 1, 4, 1},
        {"right on a leaf", nothing, 3, Qt::Key_Right, Qt::NoModifier, "tiny", 3, 4, 1},
        {"left on the top node", nothing, 0, Qt::Key_Left, Qt::NoModifier, "c:", 0, 4, 1},
        {"left to the parent", expandAlpha, 3, Qt::Key_Left, Qt::NoModifier, "alpha", 1, 6, 0},
        {"ctrl+up to the previous sibling", expandAlpha, 4, Qt::Key_Up, Qt::ControlModifier,
         "alpha", 1, 6, 0},
        {"ctrl+up on a first child", expandAlpha, 2, Qt::Key_Up, Qt::ControlModifier, "beta", 2, 6,
         1},
        {"ctrl+down to the next sibling", expandAlpha, 1, Qt::Key_Down, Qt::ControlModifier,
         "omega", 4, 6, 0},
        {"ctrl+down on a last child", expandAlpha, 3, Qt::Key_Down, Qt::ControlModifier, "delta", 3,
         6, 1},
        {"ctrl+down on the top node", nothing, 0, Qt::Key_Down, Qt::ControlModifier, "c:", 0, 4, 1},
        {"down", nothing, 1, Qt::Key_Down, Qt::NoModifier, "omega", 2, 4, 0},
        {"up", nothing, 1, Qt::Key_Up, Qt::NoModifier, "c:", 0, 4, 0},
        {"another key", nothing, 2, Qt::Key_X, Qt::NoModifier, "omega", 2, 4, 0},
    };
    for (const auto& c : cases) {
        TRootlineWindow window;
        TRootline& view = window.View();
        ASSERT_EQ(window.Read(SmallDrive()), 0) << c.Name;
        c.Setup(view);
        view.SetRow(c.StartRow);
        ASSERT_EQ(view.Row(), c.StartRow) << c.Name;
        // Made after the setup, so only the beeps of the key count, and gone before the next case.
        TBeepCounter beeps;
        QTest::keyClick(&view, c.Key, c.Modifiers);
        EXPECT_EQ(SelectedName(view), c.Selected) << c.Name;
        EXPECT_EQ(view.Row(), c.Row) << c.Name;
        EXPECT_EQ(view.RowCount(), c.Rows) << c.Name;
        EXPECT_EQ(beeps.Count, c.Beeps) << c.Name;
    }
}

TEST(RootlineKeys, EndReachesTheLastRowDeepInsideExpandedDirectories) {
    TRootlineWindow window;
    TRootline& view = window.View();
    // The rows are c:, a, z, y, x once all is expanded, so the last one lies three levels below
    // the top.
    ASSERT_EQ(window.Read(Dir("c:", {}, {Dir("a"), Dir("z", {}, {Dir("y", {}, {Dir("x")})})})), 0);
    QTest::keyClick(&view, Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier);
    ASSERT_EQ(view.RowCount(), 5);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(SelectedName(view), "x");
    EXPECT_EQ(view.Row(), 4);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(SelectedName(view), "c:");
    EXPECT_EQ(view.Row(), 0);
}

TEST(RootlineKeys, CharactersExpandAndCollapseTheSelectedNode) {
    const struct {
        const char* Name;
        std::int32_t Row;
        const char* Typed;
        std::int32_t Rows;
    } cases[] = {
        {"+ on the expanded top node", 0, "+", 4}, {"- on the top node", 0, "-", 1},
        {"* on the top node", 0, "*", 8},          {"+ on a collapsed node", 1, "+", 6},
        {"- then + on a node", 1, "*-+", 6},       {"* on a node", 1, "*", 7},
    };
    for (const auto& c : cases) {
        TRootlineWindow window;
        TRootline& view = window.View();
        ASSERT_EQ(window.Read(SmallDrive()), 0) << c.Name;
        view.SetRow(c.Row);
        // "*-+" on alpha goes from 4 rows to 7, back to 4 and then to 6: gamma stays hidden,
        // because the minus collapsed beta too.
        QTest::keyClicks(&view, c.Typed);
        EXPECT_EQ(view.RowCount(), c.Rows) << c.Name;
        EXPECT_EQ(view.Row(), c.Row == 0 ? 0 : 1) << c.Name;
    }
    // "-" collapses the whole subtree: it comes back with its children collapsed.
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    view.SetRow(1);
    QTest::keyClicks(&view, "*-+");
    EXPECT_FALSE(Child(Alpha(view), 0)->Expanded());
}

TEST(RootlineMouse, AClickSelectsTheRowsNodeBeforeTheClickEvent) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    std::vector<std::string> seen;
    // Notes the selection at the moment of the event; finding omega there shows that the node was
    // selected first.
    view.OnClick = [&] { seen.push_back(SelectedName(view)); };
    ClickRow(view, Qt::LeftButton, 2);
    EXPECT_EQ(view.Row(), 2);
    EXPECT_EQ(SelectedName(view), "omega");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "omega");
}

TEST(RootlineMouse, ADoubleClickTogglesTheRowsNode) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    ClickRow(view, Qt::LeftButton, 1);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
    EXPECT_TRUE(Alpha(view)->Expanded());
    EXPECT_EQ(view.RowCount(), 6);
    // beta is opened as well, to show that the second double click collapses the whole subtree: 7
    // rows go back to 4, and beta ends up collapsed too.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return); // beta
    ASSERT_EQ(view.RowCount(), 7);
    ClickRow(view, Qt::LeftButton, 1);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
    EXPECT_FALSE(Alpha(view)->Expanded());
    EXPECT_FALSE(Child(Alpha(view), 0)->Expanded());
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(SelectedName(view), "alpha");
}

TEST(RootlineZoom, ARightPressZoomsInAndOnTheTopRowOutAgain) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    // Both nodes are kept as pointers, because TopNode() gives another node once the view is
    // zoomed.
    TOutlineNode* top = view.Tree().TopNode();
    TOutlineNode* omega = Omega(view);

    // The press alone zooms, before any release. omega becomes row 0 with zeta below it, and the
    // view starts at its first row again.
    PressRow(view, Qt::RightButton, 2);
    EXPECT_EQ(view.Tree().TopNode(), omega);
    EXPECT_TRUE(omega->Expanded());
    EXPECT_EQ(view.RowCount(), 2);
    EXPECT_EQ(view.TopRow(), 0);
    EXPECT_EQ(view.ZoomParent(), top);
    EXPECT_EQ(view.BarScale(), omega->TotalSize[smFileSize]);
    EXPECT_EQ(window.Paths.back(), "c:\\omega");
    EXPECT_EQ(view.Row(), 0);
    EXPECT_EQ(view.SelectedNode(), omega);
    // The release selects the row under the pointer, or the last one below the rows.
    QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(60, 50));
    // The release came at y = 50, which would be row 2, but only two rows are left; the current
    // row has to be among them.
    EXPECT_LT(view.Row(), view.RowCount());
    EXPECT_EQ(view.SelectedNode()->Name(), CurrentRowName(view));

    ClickRow(view, Qt::RightButton, 0);
    EXPECT_EQ(view.Tree().TopNode(), top);
    EXPECT_EQ(view.ZoomParent(), nullptr);
    EXPECT_FALSE(omega->Expanded());
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(view.BarScale(), top->TotalSize[smFileSize]);
    EXPECT_EQ(window.Paths.back(), "c:\\");
    // One path each for the read, the zoom in and the zoom out.
    EXPECT_EQ(window.Paths.size(), 3u);
}

TEST(RootlineZoom, AnExpandedDirectoryKeepsItsVisibleRowsAndEachLevelZoomsOutInTurn) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    // Everything is expanded first, so a zoom shows the rows that were already visible under the
    // node: 4 for alpha, 2 for beta.
    QTest::keyClick(&view, Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier);
    ASSERT_EQ(view.RowCount(), 8);
    TOutlineNode* alpha = Alpha(view);
    TOutlineNode* beta = Child(alpha, 0);

    ClickRow(view, Qt::RightButton, 1); // alpha: alpha, beta, gamma, delta
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(window.Paths.back(), "c:\\alpha");
    ClickRow(view, Qt::RightButton, 1); // beta: beta, gamma
    EXPECT_EQ(view.Tree().TopNode(), beta);
    EXPECT_EQ(view.RowCount(), 2);
    EXPECT_EQ(window.Paths.back(), "c:\\alpha\\beta");

    ClickRow(view, Qt::RightButton, 0);
    EXPECT_EQ(view.Tree().TopNode(), alpha);
    // Zooming out collapses the node it leaves, so gamma disappears and 3 rows remain of alpha's
    // 4.
    EXPECT_FALSE(beta->Expanded());
    EXPECT_EQ(view.RowCount(), 3); // alpha, beta, delta
    EXPECT_EQ(window.Paths.back(), "c:\\alpha");
    ClickRow(view, Qt::RightButton, 0);
    EXPECT_EQ(view.Tree().TopNode()->Name(), "c:");
    EXPECT_FALSE(alpha->Expanded());
    // omega and its zeta stay as they were: c:, alpha, omega, zeta, tiny.
    EXPECT_EQ(view.RowCount(), 5);
    EXPECT_EQ(window.Paths.back(), "c:\\");
}

TEST(RootlineZoom, ARightPressWithoutAZoomToMakeOnlySelects) {
    const struct {
        const char* Name;
        std::int32_t Row;
        std::string Selected;
    } cases[] = {{"a directory without subdirectories", 3, "tiny"},
                 {"the top row when not zoomed", 0, "c:"}};
    for (const auto& c : cases) {
        TRootlineWindow window;
        TRootline& view = window.View();
        ASSERT_EQ(window.Read(SmallDrive()), 0);
        // Starts on another row, so that the click has to move the current row in both cases.
        view.SetRow(1);
        ClickRow(view, Qt::RightButton, c.Row);
        EXPECT_EQ(view.Row(), c.Row) << c.Name;
        EXPECT_EQ(SelectedName(view), c.Selected) << c.Name;
        EXPECT_EQ(view.RowCount(), 4) << c.Name;
        EXPECT_EQ(view.ZoomParent(), nullptr) << c.Name;
        EXPECT_EQ(window.Paths.size(), 1u) << c.Name;
    }
}

TEST(RootlineZoom, RowsAndTheFirstVisibleRowFollowAZoomBeyond32767Rows) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    TMemoryDirectory drive =
        Dir("c:", {}, {WideDirectory("big", 40000), Dir("zz", {}, {Dir("inner")})});
    ASSERT_EQ(window.Read(drive), 0);
    // c:, big, its 40000 children and zz make 40003 rows; inner stays hidden. The last rows then
    // lie beyond the range of a signed 16-bit number.
    Child(view.Tree().TopNode(), 0)->SetExpanded(true);
    ASSERT_EQ(view.RowCount(), 40003);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(view.Row(), 40002);
    ASSERT_GT(view.TopRow(), 32767);

    // zz, at the bottom of the view.
    PressRow(view, Qt::RightButton, 40002);
    // The release is sent separately below, since ClickRow would aim it with the new TopRow() of
    // 0: row 40002 would then mean y = 800050.
    EXPECT_EQ(view.Tree().TopNode()->Name(), "zz");
    EXPECT_EQ(view.RowCount(), 2);
    EXPECT_EQ(view.TopRow(), 0);
    // Released where no row is any more: the current row stays among the rows.
    QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(60, 190));
    EXPECT_LT(view.Row(), view.RowCount());
    EXPECT_EQ(window.Paths.back(), "c:\\zz");

    ClickRow(view, Qt::RightButton, 0);
    EXPECT_EQ(view.RowCount(), 40003);
    EXPECT_EQ(view.TopRow(), 0);
    ClickRow(view, Qt::RightButton, 1); // big
    // big was left expanded, so its 40000 children show at once below it, and child i lies on row
    // i + 1.
    EXPECT_EQ(view.RowCount(), 40001);
    EXPECT_EQ(view.TopRow(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.Row(), 40000);
    EXPECT_EQ(SelectedName(view), "d39999");
}

TEST(RootlineSelection, SelectingFollowsVisibleNodesAndRefusesBadIndices) {
    TRootlineWindow window;
    TRootline& view = window.View();
    // An empty tree has nothing to select.
    try {
        view.SelectItem(0);
        ADD_FAILURE() << "no error";
    } catch (const EOutlineError& e) {
        EXPECT_EQ(e.ErrorNumber(), EOutlineError::InvalidSelection);
    }
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    // SmallDrive has 8 nodes, so 99 names none; a negative index is refused with a different
    // error.
    const struct {
        std::int32_t Index;
        EOutlineError::Number Error;
    } bad[] = {{-1, EOutlineError::InvalidSelection}, {99, EOutlineError::IndexNotFound}};
    for (const auto& c : bad) {
        try {
            view.SelectItem(c.Index);
            ADD_FAILURE() << c.Index;
        } catch (const EOutlineError& e) {
            EXPECT_EQ(e.ErrorNumber(), c.Error) << c.Index;
        }
    }
    // Index 0 means the top node; a hidden node gives way to its visible ancestor.
    view.SelectItem(0);
    EXPECT_EQ(SelectedName(view), "c:");
    // beta is hidden as well while alpha is collapsed, so the selection climbs two levels to
    // alpha.
    TOutlineNode* gamma = Child(Child(Alpha(view), 0), 0);
    view.SelectItem(gamma->GetIndex());
    EXPECT_EQ(SelectedName(view), "alpha");
    EXPECT_EQ(view.SelectedItemIndex(), Alpha(view)->GetIndex());
    // The current row follows the selected node when rows appear above it.
    view.SelectItem(Omega(view)->GetIndex());
    EXPECT_EQ(view.Row(), 2);
    Alpha(view)->SetExpanded(true);
    // beta and delta now lie above omega, which moves it from row 2 to 4.
    EXPECT_EQ(view.Row(), 4);
    EXPECT_EQ(SelectedName(view), "omega");
}

TEST(RootlineKeys, InputDuringAReadLeavesTheTreeBeingBuiltAlone) {
    TRootlineWindow window;
    TRootline& view = window.View();
    bool sent = false;
    view.OnReadProgress = [&](const TReadProgress& progress) {
        // The input is sent from inside the progress callback, while the read is still running;
        // sent keeps it to one round.
        if (!sent && progress.Directories > 3) {
            sent = true;
            // Each of these would expand a subdirectory of the finished tree.
            QTest::keyClick(&view, Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier);
            QTest::keyClicks(&view, "*");
            ClickRow(view, Qt::RightButton, 0);
        }
    };
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    // Without this check the test would pass even if the callback had never sent the input.
    ASSERT_TRUE(sent);
    // As after any read: the top expanded, its subdirectories collapsed.
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_FALSE(Alpha(view)->Expanded());
    EXPECT_EQ(view.ZoomParent(), nullptr);
    EXPECT_EQ(window.Paths, std::vector<std::string>{"c:\\"});
}

TMemoryDirectory RandomDirectory(std::mt19937& random, const std::string& name, int depth) {
    // Each directory gets one file and up to four children until depth runs out. A child's name is
    // the first letter, its number and the parent's name: child 0 of "c:" is "c0c:", and child 1
    // of that is "c1c0c:", so siblings differ. The draws come from one generator in a fixed order,
    // so the seed fixes the tree.
    TMemoryDirectory directory = Dir(name, {static_cast<std::int64_t>(random() % 100000)});
    const int children = depth == 0 ? 0 : static_cast<int>(random() % 5);
    for (int i = 0; i < children; ++i) {
        directory.Subdirectories.push_back(
            RandomDirectory(random, name.substr(0, 1) + std::to_string(i) + name, depth - 1));
    }
    return directory;
}

// What must hold after any input: a sound tree, one row per visible node,
// the current row among them, a visible selected node and the reported path
// of the top row.
std::string BrokenViewState(TRootlineWindow& window) {
    // Returns the first thing found broken, or an empty string. The window must have reported a
    // path already and the view must have a selected node, since both are used without a test.
    TRootline& view = window.View();
    if (const std::string broken = BrokenInvariant(view.Tree()); !broken.empty()) {
        return broken;
    }
    // An empty tree still counts as one row, hence the lower bound of 1.
    if (view.RowCount() != std::max(1, view.RootNode()->VisibleBelow())) {
        return "row count " + std::to_string(view.RowCount());
    }
    if (view.Row() < 0 || view.Row() >= view.RowCount()) {
        return "current row " + std::to_string(view.Row());
    }
    // The walk starts at the parent: the selected node may itself be collapsed, but one collapsed
    // ancestor hides it.
    for (TOutlineNode* node = view.SelectedNode()->Parent(); node; node = node->Parent()) {
        if (!node->Expanded()) {
            return "hidden selection " + std::string(view.SelectedNode()->Name());
        }
    }
    if (window.Paths.back() != ReportedPath(view.Tree())) {
        return "reported " + window.Paths.back();
    }
    return {};
}

TEST(RootlineInput, RandomInputKeepsRowsSelectionAndTreeInStep) {
    // A fixed seed repeats the same tree and the same walk on each run. Both draw from this
    // generator, so one draw more or less shifts everything after it.
    std::mt19937 random(20261222);
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(RandomDirectory(random, "c:", 5)), 0);
    ASSERT_GT(view.Tree().NodeCount(), 20);
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Home, Qt::NoModifier},      {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},        {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},      {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier},    {Qt::Key_Up, Qt::ControlModifier},
        {Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_PageDown, Qt::NoModifier},
        {Qt::Key_Plus, Qt::NoModifier},      {Qt::Key_Minus, Qt::NoModifier},
        {Qt::Key_Asterisk, Qt::NoModifier}};
    // Some of the keys beep when they can do nothing; the counter takes the beeps over for the
    // length of the test.
    const TBeepCounter quiet;
    std::string last = "read";
    for (int step = 0; step < 600; ++step) {
        // The 200 pixels hold 10 rows; picking among the first 9 at most keeps the point on a
        // shown row. The remainder below needs visible to be at least 1, that is, TopRow() below
        // RowCount().
        const int visible = std::min(view.RowCount() - view.TopRow(), 9);
        const std::int32_t row = view.TopRow() + static_cast<std::int32_t>(random() % visible);
        switch (random() % 4) {
        case 0: {
            const auto& [key, modifiers] = keys[random() % keys.size()];
            QTest::keyClick(&view, key, modifiers);
            last = "key " + std::to_string(key);
            break;
        }
        case 1:
            ClickRow(view, Qt::RightButton, row);
            last = "right click on row " + std::to_string(row);
            break;
        case 2:
            ClickRow(view, Qt::LeftButton, row);
            last = "click on row " + std::to_string(row);
            break;
        default:
            ClickRow(view, Qt::LeftButton, row);
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                               QPoint(60, (row - view.TopRow()) * RowHeight + 10));
            last = "double click on row " + std::to_string(row);
            break;
        }
        // Painting maps every shown row to its node.
        if (step % 25 == 0) {
            window.Grab();
        }
        // Checked after each step, and the assertion ends the test at the first break, so the
        // message names the input after which it appeared.
        const std::string broken = BrokenViewState(window);
        ASSERT_EQ(broken, "") << "step " << step << ", " << last;
    }
    // The walk went in and out of zooms.
    EXPECT_GT(window.Paths.size(), 10u);
}

TEST(RootlineZoom, ZoomInRefusesNodesThatCannotBecomeTheTopRow) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    // Taken before the zoom, since TopNode() gives omega afterwards.
    TOutlineNode* top = view.Tree().TopNode();
    TOutlineNode* omega = Omega(view);
    ClickRow(view, Qt::RightButton, 2); // into omega; c: now lies above the top row
    ASSERT_EQ(view.Tree().TopNode(), omega);
    const struct {
        const char* Name;
        TOutlineNode* Node;
    } cases[] = {{"the top row itself", omega},
                 {"a directory without subdirectories", Child(omega, 0)},
                 {"a directory above the top row", top},
                 {"one beside the top row", Alpha(view)}};
    // The cases share one window: a refused ZoomIn leaves omega as the top, ready for the next
    // one.
    for (const auto& c : cases) {
        view.ZoomIn(*c.Node);
        EXPECT_EQ(view.Tree().TopNode(), omega) << c.Name;
        EXPECT_EQ(BrokenInvariant(view.Tree()), "") << c.Name;
    }
}

} // namespace
