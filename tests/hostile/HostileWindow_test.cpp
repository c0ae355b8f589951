// The window's read of the hostile tree: the outline view holds what an
// independent count of the tree gives, and survives what a user then does
// with it: expand everything, go to the last row, switch the size mode, zoom
// to the deepest node and back, and read another folder. Under
// LeakSanitizer (`make check`) a node or picture lost on the way fails.

#include "formats/EscapedName.h"
#include "support/ScratchDirectory.h"
#include "support/TreeShape.h"
#include "tests/tree/RootlineWindow.h"

#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kHostileFolder = std::string(ROOTLINE_SOURCE_DIR) + "/tests/hostile";

// Runs a command and gives what it wrote; fails the test when it fails.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, got);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// The view's tree in the form the independent count writes.
void TreeLines(const TOutlineNode& node, std::vector<std::string>& lines) {
    lines.push_back(std::string(static_cast<std::size_t>(node.Level() - 1), '\t') +
                    EscapedName(node.Name()) + "\t" + std::to_string(node.TotalSize[smFileSize]) +
                    "\t" + std::to_string(node.TotalSize[smAllocatedSize]));
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        TreeLines(*node.ChildAt(i), lines);
    }
}

void PressKey(TRootline& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&view, static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
}

void RightPress(TRootline& view, std::int32_t row) {
    const TRect cell = view.CellRect(0, row);
    const QPoint at(cell.Left + 20, (cell.Top + cell.Bottom) / 2);
    QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

TOutlineNode* Child(TOutlineNode* node, const std::string& name) {
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        if (node->ChildAt(i)->Name() == name) {
            return node->ChildAt(i);
        }
    }
    ADD_FAILURE() << "no folder " << name;
    return node;
}

TOutlineNode* Deepest(TOutlineNode* node) {
    while (node->HasChildren()) {
        node = node->ChildAt(node->ChildCount() - 1);
    }
    return node;
}

} // namespace

TEST(HostileWindow, ReadsTheHostileTreeAsTheCountDoesAndSurvivesWhatAUserDoesNext) {
    // In memory where it can be: 200 000 files come and go fast there.
    char pattern[] = "/dev/shm/rootline-hostile-XXXXXX";
    char fallback[] = "/tmp/rootline-hostile-XXXXXX";
    const char* made = ::access("/dev/shm", W_OK) == 0 ? ::mkdtemp(pattern) : nullptr;
    made = made ? made : ::mkdtemp(fallback);
    ASSERT_NE(made, nullptr);
    const std::string work = made;
    struct TRemove {
        std::string folder;
        ~TRemove() { Output("rm -rf '" + folder + "'"); }
    } remove{work};
    const std::string top = work + "/top";
    Output("python3 '" + kHostileFolder + "/hostile_tree_test.py' --make '" + top + "' '" + work +
           "/outside'");
    const std::vector<std::string> expected =
        SplitLines(Output("python3 '" + kHostileFolder + "/HostileTree.py' '" + top + "' 4096"));
    ASSERT_GT(expected.size(), 20000u);

    TRootlineWindow window(400, 300);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(top, top, 4096), 0);
    std::vector<std::string> lines;
    TreeLines(*view.Tree().TopNode(), lines);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    }

    PressKey(view, Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(view.RowCount(), view.Tree().NodeCount()) << "every directory has its row";
    PressKey(view, Qt::Key_End);
    EXPECT_EQ(view.Row(), view.RowCount() - 1);
    EXPECT_GT(view.TopRow(), 0);
    window.Screenshot("hostile-window-last-rows");

    view.SetSizeMode(smAllocatedSize);
    window.Grab();
    view.SetSizeMode(smFileSize);

    // Zooms as the user does: a right press on a row with subdirectories, or
    // on the top row to go out one level.
    TOutlineNode* deepest = Deepest(Child(view.Tree().TopNode(), "deep"));
    EXPECT_EQ(deepest->Level(), 256) << "the deepest level a tree holds";
    TOutlineNode* target = deepest->Parent();
    view.SelectItem(target->GetIndex());
    RightPress(view, view.Row());
    EXPECT_EQ(view.Tree().TopNode(), target);
    EXPECT_EQ(view.RowCount(), 2);
    window.Screenshot("hostile-window-zoomed");
    for (int level = 255; level > 1; --level) {
        RightPress(view, 0);
    }
    EXPECT_EQ(view.ZoomParent(), nullptr);
    EXPECT_EQ(view.Tree().TopNode()->Name(), top);
    EXPECT_EQ(view.RowCount(), view.RootNode()->VisibleBelow()) << "a row per visible node";
    EXPECT_EQ(BrokenInvariant(view.Tree()), "");
    window.Grab();

    ScratchDirectory other;
    other.WriteFile("one/two/file", "12345");
    ASSERT_EQ(window.Read(other.Path(), "e:", 4096), 0);
    EXPECT_EQ(view.Tree().NodeCount(), 3);
    EXPECT_EQ(view.RowCount(), 2) << "the top row expanded, its child collapsed";
    window.Grab();
}
