#include "tests/tree/PlainOutline.h"
#include "tests/tree/RandomTrees.h"
#include "tree/NameOrder.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"
#include "tree/read/TreeBuilder.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace {

TEST(TreeBuilder, BuildsTheTreeThatSortedInsertsBuild) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 random(seed);
        // Wide and shallow or narrow and deep.
        const TMemoryDirectory top =
            seed % 2 ? RandomDirectory(random, "", 3, 12) : RandomDirectory(random, "", 7, 3);
        TOutlineTree plain;
        plain.BeginTreeUpdate();
        PlainScanDirectory(plain, plain.AddChildAt(0, "top"), top, 4096);
        plain.EndTreeUpdate();

        TOutlineTree built;
        TDirectoryRead read(built);
        TMemoryListing listing(top);
        ASSERT_EQ(read.ReadListings(listing, "top", 4096), 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameTrees(plain, built);
    }
}

TEST(TreeBuilder, ADirectoryOfManySubdirectoriesInRandomOrder) {
    std::mt19937 random(7);
    TMemoryDirectory top{"", {}, {}, {}};
    for (int i = 0; i < 3000; ++i) {
        top.Subdirectories.push_back({std::to_string(random()), {1}, {}, {}});
    }
    TOutlineTree plain;
    PlainScanDirectory(plain, plain.AddChildAt(0, "top"), top, 512);
    TOutlineTree built;
    TDirectoryRead read(built);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 512), 0);
    ExpectSameTrees(plain, built);
}

} // namespace

namespace {

TEST(TreeBuilder, CountsFilesAndMarksTheDirectoriesThatWereNotReadWhole) {
    const TMemoryDirectory top{
        "",
        {1, 2, 3},
        {{1, 7, 10}},
        {{"shut", {}, {}, {}, EACCES}, {"open", {5}, {}, {{"bad", {6, 7}, {}, {}, EIO}}}}};
    TOutlineTree tree;
    TDirectoryRead read(tree);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 512), 0);
    TOutlineNode* node = tree.TopNode();
    TOutlineNode* open = node->ChildAt(0);
    TOutlineNode* bad = open->ChildAt(0);
    TOutlineNode* shut = node->ChildAt(1);
    EXPECT_EQ(node->FileCount, 4u);
    EXPECT_EQ(open->FileCount, 1u);
    EXPECT_EQ(bad->FileCount, 2u);
    EXPECT_EQ(shut->FileCount, 0u);
    // What was read of a directory still counts.
    EXPECT_EQ(bad->TotalSize[smFileSize], 13);
    EXPECT_FALSE(node->Unreadable);
    EXPECT_FALSE(open->Unreadable);
    EXPECT_TRUE(bad->Unreadable);
    EXPECT_TRUE(shut->Unreadable);
    ASSERT_EQ(read.Unreadable().size(), 2u);
    EXPECT_EQ(read.Unreadable()[0].Node, bad);
    EXPECT_EQ(read.Unreadable()[0].Error, EIO);
    EXPECT_EQ(read.Unreadable()[1].Node, shut);
    EXPECT_EQ(read.Unreadable()[1].Error, EACCES);
}

TEST(TreeBuilder, AnUnreadableDirectoryBelowTheDeepestLevelIsNamedFromTheDeepestNode) {
    TMemoryDirectory top{"", {}, {}, {}};
    TMemoryDirectory* bottom = &top;
    for (int level = 2; level <= 258; ++level) {
        bottom->Subdirectories.push_back({"d" + std::to_string(level), {1}, {}, {}});
        bottom = &bottom->Subdirectories.back();
    }
    bottom->ReadError = EACCES;
    TOutlineTree tree;
    TDirectoryRead read(tree);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 512), 0);
    ASSERT_EQ(read.Unreadable().size(), 1u);
    const TUnreadableDirectory& unreadable = read.Unreadable()[0];
    EXPECT_EQ(unreadable.Node->Name(), "d256");
    EXPECT_EQ(unreadable.Below, (std::vector<std::string>{"d257", "d258"}));
    // The deepest node was read; it only counts what lies below it.
    EXPECT_FALSE(unreadable.Node->Unreadable);
    EXPECT_EQ(unreadable.Node->FileCount, 3u);
}

TEST(TreeBuilder, AFileCountStopsAtItsLargestValue) {
    TOutlineTree tree;
    TOutlineNode* node = tree.NodeAt(tree.AddChildAt(0, "top"));
    node->FileCount = UINT32_MAX - 1;
    TTreeBuilder builder(tree, 512);
    TMemoryDirectory top{"", {1, 2, 3}, {}, {}};
    TMemoryListing listing(top);
    ASSERT_TRUE(builder.Build(node, listing, [](const TReadProgress&) { return true; }));
    EXPECT_EQ(node->FileCount, UINT32_MAX);
}

} // namespace
