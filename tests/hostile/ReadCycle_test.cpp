// A whole cycle of use on the tree the window holds: a read, expanding every
// node, zooming in and out, collapsing and a second read of another folder,
// then clearing. Every step leaves a sound tree; under LeakSanitizer
// (`make check`) a node lost on the way fails the program.

#include "support/ScratchDirectory.h"
#include "support/TreeShape.h"
#include "tree/read/DirectoryRead.h"

#include <gtest/gtest.h>

namespace {

// Three levels of three folders, each holding one file of `size` bytes.
void MakeTree(const ScratchDirectory& top, const std::string& prefix, int size) {
    for (const char* a : {"a", "B", "c"}) {
        for (const char* b : {"x", "y", "z"}) {
            for (const char* c : {"1", "2", "3"}) {
                top.WriteFile(prefix + a + "/" + b + "/" + c + "/file", std::string(size, '.'));
            }
        }
    }
}

void ExpectSound(TOutlineTree& tree, const char* step) {
    EXPECT_EQ(BrokenInvariant(tree), "") << step;
}

} // namespace

TEST(ReadCycle, ReadExpandZoomAndASecondReadLeaveASoundTreeAndNoLeak) {
    ScratchDirectory first, second;
    MakeTree(first, "", 10);
    MakeTree(second, "other-", 20);
    TOutlineTree tree;
    TDirectoryRead read(tree);

    ASSERT_EQ(read.ReadLinuxDirectory(first.Path(), "d:", 512), 0);
    EXPECT_EQ(tree.NodeCount(), 1 + 3 + 9 + 27);
    EXPECT_EQ(tree.TopNode()->TotalSize[smFileSize], 27 * 10);
    tree.TopNode()->ExpandAll();
    ExpectSound(tree, "expanded");

    TOutlineNode* deep = tree.TopNode()->ChildAt(1)->ChildAt(2);
    tree.ZoomIn(deep);
    ExpectSound(tree, "zoomed in");
    EXPECT_EQ(tree.TopNode(), deep);
    tree.ZoomIn(deep->ChildAt(0));
    tree.ZoomOut();
    tree.ZoomOut();
    ExpectSound(tree, "zoomed out");
    tree.TopNode()->CollapseSubtree();
    ExpectSound(tree, "collapsed");

    // The second read replaces a zoomed tree.
    tree.ZoomIn(tree.TopNode()->ChildAt(0));
    ASSERT_EQ(read.ReadLinuxDirectory(second.Path(), "e:", 512), 0);
    EXPECT_EQ(tree.ZoomParent(), nullptr);
    EXPECT_EQ(tree.NodeCount(), 1 + 3 + 9 + 27);
    EXPECT_EQ(tree.TopNode()->TotalSize[smFileSize], 27 * 20);
    EXPECT_EQ(tree.TopNode()->Name(), "e:");
    tree.TopNode()->ExpandAll();
    ExpectSound(tree, "second read expanded");

    tree.ClearTree();
    EXPECT_EQ(tree.TopNode(), nullptr);
    ExpectSound(tree, "cleared");
}
