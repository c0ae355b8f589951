#include "support/TreeShape.h"
#include "tests/tree/PlainOutline.h"
#include "tests/tree/RandomTrees.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The names from below the read directory down to the node.
std::vector<std::string> NamesBelowTop(const TOutlineTree& tree, const TOutlineNode* node) {
    std::vector<std::string> names;
    for (; tree.RealParent(node); node = tree.RealParent(node)) {
        names.insert(names.begin(), std::string(node->Name()));
    }
    return names;
}

std::string PathText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += "/" + name;
    }
    return text;
}

TMemoryDirectory* DirectoryAt(TMemoryDirectory& top, const std::vector<std::string>& names) {
    TMemoryDirectory* directory = &top;
    for (const std::string& name : names) {
        for (TMemoryDirectory& child : directory->Subdirectories) {
            if (child.Name == name) {
                directory = &child;
                break;
            }
        }
    }
    return directory;
}

// The expanded nodes as paths below the read directory.
std::set<std::string> ExpandedPaths(TOutlineTree& tree) {
    std::set<std::string> paths;
    for (TOutlineNode* node : PlainPreorder(tree.RootNode())) {
        if (node != tree.RootNode() && node->Expanded() && node->HasChildren()) {
            paths.insert(PathText(NamesBelowTop(tree, node)));
        }
    }
    return paths;
}

// The same directory after some changes: a subdirectory gone, one added, a
// file more. What stays keeps its names, so its expansion can be kept.
TMemoryDirectory Changed(std::mt19937& random, TMemoryDirectory directory) {
    directory.FileSizes.push_back(static_cast<std::int64_t>(random() % 50000));
    auto& children = directory.Subdirectories;
    if (!children.empty() && random() % 2) {
        children.erase(children.begin() + static_cast<long>(random() % children.size()));
    }
    for (TMemoryDirectory& child : children) {
        if (random() % 3 == 0) {
            child = Changed(random, child);
        }
    }
    TMemoryDirectory added = RandomDirectory(random, "new" + std::to_string(random() % 100), 2, 3);
    if (std::none_of(children.begin(), children.end(),
                     [&](const TMemoryDirectory& c) { return c.Name == added.Name; })) {
        children.push_back(added);
    }
    return directory;
}

class TreeEdits : public ::testing::Test {
protected:
    // The tree under test is read by the read that reads its subtrees
    // again, which keeps the allocation unit.
    void ReadInto(TOutlineTree& into, const TMemoryDirectory& top) {
        TDirectoryRead independent(into);
        TMemoryListing listing(top);
        ASSERT_EQ((&into == &tree ? read : independent).ReadListings(listing, "top", 4096), 0);
    }
    void ExpandAtRandom(std::mt19937& random) {
        for (TOutlineNode* node : PlainPreorder(tree.RootNode())) {
            if (node->Parent() && node->Parent()->Expanded() && node->HasChildren() &&
                random() % 2) {
                node->SetExpanded(true);
            }
        }
    }
    // The top node or one below it.
    TOutlineNode* RandomNode(std::mt19937& random) {
        auto nodes = PlainPreorder(tree.TopNode());
        nodes.push_back(tree.TopNode());
        return nodes[random() % nodes.size()];
    }
    // Every node's sizes and place equal those of a read of `top` from scratch.
    void ExpectTreeOf(const TMemoryDirectory& top) {
        TOutlineTree independent;
        ReadInto(independent, top);
        ExpectSameTrees(independent, tree);
        EXPECT_EQ(BrokenInvariant(tree), "");
    }

    TOutlineTree tree;
    TDirectoryRead read{tree};
};

TEST_F(TreeEdits, AReadSubtreeTakesThePlaceOfTheOldAndEveryTotalFollows) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        TMemoryDirectory top = RandomDirectory(random, "", 4, 4);
        ReadInto(tree, top);
        ExpandAtRandom(random);
        TOutlineNode* node = RandomNode(random);
        const std::vector<std::string> where = NamesBelowTop(tree, node);
        const std::string prefix = PathText(where);
        const std::set<std::string> before = ExpandedPaths(tree);

        TMemoryDirectory* directory = DirectoryAt(top, where);
        *directory = Changed(random, *directory);
        TMemoryListing listing(*directory);
        ASSERT_EQ(read.ReadSubtreeListings(*node, listing), 0);
        ExpectTreeOf(top);

        // Outside the subtree nothing changed its expansion; inside it every
        // directory that is there again with subdirectories keeps its own.
        std::set<std::string> kept;
        for (const std::string& path : before) {
            const bool inside = path.size() > prefix.size() && path.rfind(prefix + "/", 0) == 0;
            if (!inside) {
                kept.insert(path);
                continue;
            }
            std::vector<std::string> names;
            for (std::size_t at = 1; at <= path.size();) {
                const std::size_t end = std::min(path.find('/', at), path.size());
                names.push_back(path.substr(at, end - at));
                at = end + 1;
            }
            TMemoryDirectory* still = DirectoryAt(top, names);
            if (still->Name == names.back() && !still->Subdirectories.empty()) {
                kept.insert(path);
            }
        }
        if (!node->HasChildren() && node != tree.TopNode()) {
            kept.erase(prefix);
        }
        // The top row is open as after a read.
        if (tree.TopNode()->HasChildren()) {
            kept.insert("");
        }
        EXPECT_EQ(ExpandedPaths(tree), kept);
    }
}

TEST_F(TreeEdits, ACancelledSubtreeReadLeavesTheTreeAsItWas) {
    std::mt19937 random(5);
    TMemoryDirectory top = RandomDirectory(random, "", 4, 4);
    ReadInto(tree, top);
    ExpandAtRandom(random);
    TOutlineNode* node = tree.TopNode()->ChildAt(0);
    const std::vector<std::string> shape = TreeShape(tree);
    const std::set<std::string> expanded = ExpandedPaths(tree);
    const std::int32_t rows = tree.RootNode()->VisibleBelow();

    struct TCancellingHost : TReadHost {
        TDirectoryRead* read = nullptr;
        int pumps = 0;
        void PumpMessages(const TReadProgress&) override {
            if (++pumps == 3) {
                read->CancelRead();
            }
        }
    } host;
    TDirectoryRead cancelled(tree, &host);
    host.read = &cancelled;
    TMemoryDirectory changed = Changed(random, *DirectoryAt(top, {std::string(node->Name())}));
    TMemoryListing listing(changed);
    EXPECT_EQ(cancelled.ReadSubtreeListings(*node, listing), -1);
    EXPECT_EQ(host.pumps, 3);
    EXPECT_EQ(TreeShape(tree), shape);
    EXPECT_EQ(ExpandedPaths(tree), expanded);
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), rows);
    ExpectTreeOf(top);
}

TEST_F(TreeEdits, TotalsAboveAZoomedInTopRowFollowToo) {
    const TMemoryDirectory before{
        "", {1}, {}, {}, {{"a", {10}, {}, {}, {{"b", {100}, {}, {}, {}}}}}};
    const TMemoryDirectory after{
        "", {1}, {}, {}, {{"a", {10}, {}, {}, {{"b", {100, 5000}, {}, {}, {}}}}}};
    ReadInto(tree, before);
    TOutlineNode* a = tree.TopNode()->ChildAt(0);
    tree.ZoomIn(a);
    ASSERT_EQ(tree.TopNode(), a);
    TOutlineNode* b = a->ChildAt(0);
    const TMemoryDirectory& newB = after.Subdirectories[0].Subdirectories[0];
    TMemoryListing listing(newB);
    ASSERT_EQ(read.ReadSubtreeListings(*b, listing), 0);
    EXPECT_EQ(b->TotalSize[smFileSize], 5100);
    EXPECT_EQ(a->TotalSize[smFileSize], 5110);
    EXPECT_EQ(tree.ReadNode()->TotalSize[smFileSize], 5111);
    tree.ZoomOut();
    ExpectTreeOf(after);
}

TEST_F(TreeEdits, ARemovedSubtreeLeavesItsAncestorsWithLessAndTheRestAsItWas) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        TMemoryDirectory top = RandomDirectory(random, "", 4, 4);
        ReadInto(tree, top);
        if (!tree.TopNode()->HasChildren()) {
            continue;
        }
        ExpandAtRandom(random);
        TOutlineNode* node = RandomNode(random);
        while (node == tree.TopNode()) {
            node = RandomNode(random);
        }
        const std::vector<std::string> where = NamesBelowTop(tree, node);
        const std::string prefix = PathText(where);
        std::set<std::string> expanded;
        for (const std::string& path : ExpandedPaths(tree)) {
            if (path != prefix && path.rfind(prefix + "/", 0) != 0) {
                expanded.insert(path);
            }
        }
        TOutlineNode* parent = node->Parent();
        const bool onlyChild = parent->ChildCount() == 1;

        tree.RemoveSubtree(node);
        TMemoryDirectory* above = DirectoryAt(top, {where.begin(), where.end() - 1});
        auto& children = above->Subdirectories;
        children.erase(std::find_if(children.begin(), children.end(),
                                    [&](const auto& c) { return c.Name == where.back(); }));
        ExpectTreeOf(top);
        // A directory that lost its last subdirectory closes, as after a delete.
        if (onlyChild) {
            expanded.erase(PathText({where.begin(), where.end() - 1}));
        }
        EXPECT_EQ(ExpandedPaths(tree), expanded);
    }
}

TEST_F(TreeEdits, AnOpenFolderReadAgainWithoutSubfoldersTakesItsRowsAlong) {
    const TMemoryDirectory x{"x", {1}, {}, {}, {}};
    const TMemoryDirectory y{"y", {1}, {}, {}, {}};
    ReadInto(tree, {"", {}, {}, {}, {{"a", {}, {}, {}, {x, y}}, {"b", {}, {}, {}, {}}}});
    TOutlineNode* a = tree.TopNode()->ChildAt(0);
    a->SetExpanded(true);
    ASSERT_EQ(tree.RootNode()->VisibleBelow(), 5);
    const TMemoryDirectory emptied{"a", {}, {}, {}, {}};
    TMemoryListing listing(emptied);
    ASSERT_EQ(read.ReadSubtreeListings(*a, listing), 0);
    EXPECT_FALSE(a->Expanded());
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 3);
    EXPECT_EQ(BrokenInvariant(tree), "");
}

TEST_F(TreeEdits, IndicesAreRightAfterTheTopRowIsReadAgain) {
    const TMemoryDirectory before{"", {}, {}, {}, {{"a", {}, {}, {}, {}}, {"b", {}, {}, {}, {}}}};
    ReadInto(tree, before);
    TMemoryListing again(before);
    ASSERT_EQ(read.ReadSubtreeListings(*tree.TopNode(), again), 0);
    const TMemoryDirectory grown{"b", {}, {}, {}, {{"c", {}, {}, {}, {}}}};
    TMemoryListing listing(grown);
    ASSERT_EQ(read.ReadSubtreeListings(*tree.TopNode()->ChildAt(1), listing), 0);
    EXPECT_EQ(tree.NodeCount(), 4);
    EXPECT_EQ(tree.NodeAt(3)->Name(), "b");
    EXPECT_EQ(tree.NodeAt(4)->Name(), "c");
    EXPECT_EQ(BrokenInvariant(tree), "");
}

// The list of folders that could not be read holds the marked ones of the
// tree as it stands: after a read again in place and after a removal.
TEST_F(TreeEdits, TheUnreadableListFollowsEveryEdit) {
    const auto marked = [this] {
        std::vector<std::string> names;
        for (const TUnreadableDirectory& folder : read.Unreadable()) {
            names.emplace_back(folder.Node->Name());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    TMemoryDirectory top{"",
                         {},
                         {},
                         {},
                         {{"fine", {}, {}, {}, {}},
                          {"open", {}, {}, {}, {{"bad", {}, {}, {}, {}, EIO}}},
                          {"shut", {}, {}, {}, {}, EACCES}}};
    ReadInto(tree, top);
    ASSERT_EQ(marked(), (std::vector<std::string>{"bad", "shut"}));
    const struct {
        const char* Name;
        std::int32_t Position;
        TMemoryDirectory Again;
        std::vector<std::string> Marked;
    } edits[] = {
        {"a readable folder read again", 0, {"fine", {}, {}, {}, {}}, {"bad", "shut"}},
        {"a folder that gained an unreadable one",
         0,
         {"fine", {}, {}, {}, {{"new", {}, {}, {}, {}, EACCES}}},
         {"bad", "new", "shut"}},
        {"one that became readable",
         1,
         {"open", {}, {}, {}, {{"bad", {}, {}, {}, {}}}},
         {"new", "shut"}},
    };
    for (const auto& edit : edits) {
        TMemoryListing listing(edit.Again);
        ASSERT_EQ(read.ReadSubtreeListings(*tree.TopNode()->ChildAt(edit.Position), listing), 0);
        EXPECT_EQ(marked(), edit.Marked) << edit.Name;
    }
    tree.RemoveSubtree(tree.TopNode()->ChildAt(2));
    EXPECT_EQ(marked(), (std::vector<std::string>{"new"}));
    tree.RemoveSubtree(tree.TopNode()->ChildAt(0));
    EXPECT_EQ(marked(), std::vector<std::string>{});
}

TEST_F(TreeEdits, TheTopRowCannotBeRemoved) {
    ReadInto(tree, {"", {1}, {}, {}, {{"a", {1}, {}, {}, {}}}});
    EXPECT_THROW(tree.RemoveSubtree(tree.TopNode()), EOutlineError);
    EXPECT_EQ(TreeShape(tree), (std::vector<std::string>{"top", ".a"}));
}

TEST_F(TreeEdits, TotalsThatReachTheLargestValueStayThere) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    ReadInto(tree, {"", {}, {}, {}, {{"a", {1}, {}, {}, {}}, {"b", {1}, {}, {}, {}}}});
    tree.TopNode()->ChildAt(0)->TotalSize[smFileSize] = most - 5;
    const TMemoryDirectory bigger{"b", {100}, {}, {}, {}};
    TMemoryListing listing(bigger);
    ASSERT_EQ(read.ReadSubtreeListings(*tree.TopNode()->ChildAt(1), listing), 0);
    EXPECT_EQ(tree.TopNode()->TotalSize[smFileSize], most);
}

// Beyond the largest total a folder's own files are kept apart from it, so
// they are whole again once the total is back within range.
TEST_F(TreeEdits, OwnFilesBesideATotalAtTheLargestValueComeBackWhole) {
    const std::int64_t quarter = std::int64_t{1} << 61;
    const TMemoryDirectory a{"a", {2 * quarter}, {}, {}, {}};
    const TMemoryDirectory b{"b", {2 * quarter}, {}, {}, {}};
    ReadInto(tree, {"", {}, {}, {}, {{"x", {quarter}, {}, {}, {a, b}}}});
    TOutlineNode* x = tree.TopNode()->ChildAt(0);
    ASSERT_EQ(x->TotalSize[smFileSize], std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(x->OwnSize(smFileSize), quarter);
    tree.RemoveSubtree(x->ChildAt(1));
    EXPECT_EQ(x->TotalSize[smFileSize], 3 * quarter);
    EXPECT_EQ(x->OwnSize(smFileSize), quarter);
    EXPECT_EQ(tree.TopNode()->TotalSize[smFileSize], 3 * quarter);
}

} // namespace
