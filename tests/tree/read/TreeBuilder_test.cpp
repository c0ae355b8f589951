/*
 * Builds trees from directory descriptions held in memory, so that sizes, blocks, links and read
 * errors can be chosen freely. A test wraps a TMemoryDirectory in a TMemoryListing and has it read
 * through TDirectoryRead, or through TTreeBuilder itself where the moment of measuring the unit or
 * the state of the starting node matters. The random and the very wide trees are compared with
 * what PlainScanDirectory makes of the same description; the other tests state their expected
 * values outright.
 */
#include "tests/tree/PlainOutline.h"
#include "tests/tree/RandomTrees.h"
#include "tree/NameOrder.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"
#include "tree/read/TreeBuilder.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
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
        // The expected tree. Both reads need the same top name and the same unit, because the
        // allocated sizes depend on the unit.
        TOutlineTree plain;
        plain.BeginTreeUpdate();
        PlainScanDirectory(plain, plain.AddChildAt(0, "top"), top, 4096);
        plain.EndTreeUpdate();

        TOutlineTree built;
        // The reader holds on to the tree it is given here, and ReadListings then fills that tree
        // from the listing; 0 means the read went through.
        TDirectoryRead read(built);
        TMemoryListing listing(top);
        ASSERT_EQ(read.ReadListings(listing, "top", 4096), 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameTrees(plain, built);
    }
}

TEST(TreeBuilder, ADirectoryOfManySubdirectoriesInRandomOrder) {
    std::mt19937 random(7);
    TMemoryDirectory top{"", {}, {}, {}, {}};
    for (int i = 0; i < 3000; ++i) {
        // The names are decimal numbers in the order they are drawn, so the listing arrives
        // unsorted. The single one-byte file gives each subdirectory a size to compare.
        top.Subdirectories.push_back({std::to_string(random()), {1}, {}, {}, {}});
    }
    TOutlineTree plain;
    PlainScanDirectory(plain, plain.AddChildAt(0, "top"), top, 512);
    TOutlineTree built;
    TDirectoryRead read(built);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 512), 0);
    ExpectSameTrees(plain, built);
}

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTerabyte = std::int64_t{1} << 40;
constexpr std::int64_t kMegabyte = std::int64_t{1} << 20;

// The arguments follow the member order of TMemoryDirectory. The read error, its last member,
// keeps its default, so these directories count as read whole.
TMemoryDirectory Files(std::string name, std::vector<std::int64_t> sizes,
                       std::vector<TSparseFile> sparse = {}, std::vector<TLinkedFile> linked = {},
                       std::vector<TMemoryDirectory> subdirectories = {}) {
    return {std::move(name), std::move(sizes), std::move(sparse), std::move(linked),
            std::move(subdirectories)};
}

// A file occupies its length or its blocks, whichever is less, and no sum
// goes past the largest 64-bit value.
TEST(TreeBuilder, AllocatedSizesFollowTheBlocksAndSumsSaturate) {
    // Eight blocks of 512 bytes are 4096 bytes. The case that lists this link both in the top and
    // in "a" expects the length twice, 2 Mb, but the blocks once, 4096.
    const TLinkedFile sparseLink{1, 7, kMegabyte, 8};
    const struct {
        const char* label;
        TMemoryDirectory top;
        // The unit that allocated sizes are rounded up to. Eight blocks are 4096 bytes, which take
        // two units of 3000 and so occupy 6000.
        std::int64_t cluster;
        std::int64_t bytes;
        // Sums are capped here as well: ten one-byte files in units of 999999999999999999 would
        // need nearly 10^19 bytes, more than 64 signed bits hold, so kLargest is expected.
        std::int64_t allocated;
        // The top's own files, when they are not all there is.
        std::int64_t ownBytes = -1;
        // Minus one stands for "the same as the total". Zero could not, since the three rolled-up
        // directories expect a top with no files of its own.
        std::int64_t ownAllocated = -1;
    } cases[] = {
        {"a terabyte without blocks", Files("", {}, {{kTerabyte, 0}}), 4096, kTerabyte, 0},
        {"a megabyte of which 4 Kb are written", Files("", {}, {{kMegabyte, 8}}), 4096, kMegabyte,
         4096},
        {"its blocks rounded up to the unit", Files("", {}, {{kMegabyte, 8}}), 3000, kMegabyte,
         6000},
        {"a sparse file with links counts its blocks once",
         Files("", {}, {}, {sparseLink}, {Files("a", {}, {}, {sparseLink})}), 4096, 2 * kMegabyte,
         4096, kMegabyte, 4096},
        {"a linked file with more blocks than its length counts its length",
         Files("", {}, {}, {{1, 8, 100, 64}}), 4096, 100, 4096},
        {"a linked file without blocks occupies nothing", Files("", {}, {}, {{1, 9, 100, 0}}), 4096,
         100, 0},
        {"files of one directory", Files("", {kLargest - 10, 100}), 1, kLargest, kLargest},
        {"rounding at the top of the range", Files("", {kLargest - 1}), 4096, kLargest - 1,
         kLargest},
        {"ten bytes in huge units", Files("", std::vector<std::int64_t>(10, 1)), 999999999999999999,
         10, kLargest},
        {"three directories of 4 Eb rolled up",
         Files("", {}, {}, {},
               {Files("a", {std::int64_t{1} << 62}), Files("b", {std::int64_t{1} << 62}),
                Files("c", {std::int64_t{1} << 62})}),
         4096, kLargest, kLargest, 0, 0},
        // The total no longer tells the own files' share, which is kept whole.
        {"own files and a huge subdirectory",
         Files("", {kLargest}, {}, {}, {Files("a", {kLargest}, {{kLargest, 1}})}), 512, kLargest,
         kLargest},
        {"4 Eb of own files beside 8 Eb of subdirectories",
         Files("", {std::int64_t{1} << 62}, {}, {},
               {Files("a", {std::int64_t{1} << 62}), Files("b", {std::int64_t{1} << 62})}),
         512, kLargest, kLargest, std::int64_t{1} << 62, std::int64_t{1} << 62},
    };
    for (const auto& c : cases) {
        TOutlineTree tree;
        TDirectoryRead read(tree);
        TMemoryListing listing(c.top);
        ASSERT_EQ(read.ReadListings(listing, "top", c.cluster), 0) << c.label;
        const TOutlineNode& top = *tree.TopNode();
        EXPECT_EQ(top.TotalSize[smFileSize], c.bytes) << c.label;
        EXPECT_EQ(top.TotalSize[smAllocatedSize], c.allocated) << c.label;
        // Own size is checked apart from the total because it can't be had by subtraction once a
        // sum is capped: with 4 Eb of own files beside 8 Eb below, the total less the
        // subdirectories would give 0 instead of 4 Eb.
        EXPECT_EQ(top.OwnSize(smFileSize), c.ownBytes < 0 ? c.bytes : c.ownBytes) << c.label;
        EXPECT_EQ(top.OwnSize(smAllocatedSize), c.ownAllocated < 0 ? c.allocated : c.ownAllocated)
            << c.label;
        // A sum that wrapped round would show as a negative size. This matters below the top too,
        // where "a" in one case holds two files of kLargest bytes.
        for (std::int32_t i = 0; i < top.ChildCount(); ++i) {
            EXPECT_GE(top.ChildAt(i)->TotalSize[smFileSize], 0) << c.label;
            EXPECT_GE(top.ChildAt(i)->TotalSize[smAllocatedSize], 0) << c.label;
        }
    }
}

TEST(TreeBuilder, CountsFilesAndMarksTheDirectoriesThatWereNotReadWhole) {
    const TMemoryDirectory top{"",
                               {1, 2, 3},
                               {},
                               {{1, 7, 10}},
                               {{"shut", {}, {}, {}, {}, EACCES},
                                {"open", {5}, {}, {}, {{"bad", {6, 7}, {}, {}, {}, EIO}}}}};
    TOutlineTree tree;
    TDirectoryRead read(tree);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 512), 0);
    TOutlineNode* node = tree.TopNode();
    // "open" comes first although the description lists "shut" before it: children stand in name
    // order.
    TOutlineNode* open = node->ChildAt(0);
    TOutlineNode* bad = open->ChildAt(0);
    TOutlineNode* shut = node->ChildAt(1);
    // Three plain files and one linked file. The count covers a directory's own files only, so the
    // files of "open" and "bad" are not in it.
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
    // The unreadable directories are listed in the order of the tree, not of the description:
    // "bad" lies below "open", which precedes "shut".
    EXPECT_EQ(read.Unreadable()[0].Node, bad);
    EXPECT_EQ(read.Unreadable()[0].Error, EIO);
    EXPECT_EQ(read.Unreadable()[1].Node, shut);
    EXPECT_EQ(read.Unreadable()[1].Error, EACCES);
}

TEST(TreeBuilder, AnUnreadableDirectoryBelowTheDeepestLevelIsNamedFromTheDeepestNode) {
    TMemoryDirectory top{"", {}, {}, {}, {}};
    TMemoryDirectory* bottom = &top;
    for (int level = 2; level <= 258; ++level) {
        bottom->Subdirectories.push_back({"d" + std::to_string(level), {1}, {}, {}, {}});
        // The pointer stays valid because nothing more is added to the vector it points into; the
        // next round adds to the new directory's own vector.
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
    // The top is level 1, so "d256" is the deepest node and the two directories below it have
    // none. Their names lead from that node to the one that failed.
    EXPECT_EQ(unreadable.Below, (std::vector<std::string>{"d257", "d258"}));
    // The deepest node was read; it only counts what lies below it.
    EXPECT_FALSE(unreadable.Node->Unreadable);
    // One file each from "d256", "d257" and "d258".
    EXPECT_EQ(unreadable.Node->FileCount, 3u);
}

// The unit is measured once the top directory's listing is there, so that a
// probe file made for it in the top directory is never part of the listing.
TEST(TreeBuilder, MeasuresTheUnitAfterTheTopListingHasArrived) {
    struct TCountingSource : TListingSource {
        explicit TCountingSource(const TMemoryDirectory& top) : listing(top) {}
        bool Next(TWalkStep& step) override {
            // Counted before the step is passed on, so the first listing's arrival reads as 1.
            ++steps;
            return listing.Next(step);
        }
        TMemoryListing listing;
        int steps = 0;
    };
    const TMemoryDirectory top = Files("", {1, 1500}, {}, {}, {Files("a", {1})});
    TCountingSource source(top);
    // Stays at -1 if the unit is never measured, which the check for 1 would also catch.
    int stepsAtMeasure = -1;
    TOutlineTree tree;
    TOutlineNode* node = tree.NodeAt(tree.AddChildAt(0, "top"));
    TTreeBuilder builder(tree, [&] {
        stepsAtMeasure = source.steps;
        return std::int64_t{1000};
    });
    ASSERT_TRUE(builder.Build(node, source, [](const TReadProgress&) { return true; }));
    EXPECT_EQ(stepsAtMeasure, 1);
    // In units of 1000 the files of 1 and 1500 bytes occupy 1000 and 2000. The one-byte file in
    // "a" adds another 1000 to the total.
    EXPECT_EQ(node->OwnSize(smAllocatedSize), 3000);
    EXPECT_EQ(node->TotalSize[smAllocatedSize], 4000);
}

TEST(TreeBuilder, AFileCountStopsAtItsLargestValue) {
    TOutlineTree tree;
    TOutlineNode* node = tree.NodeAt(tree.AddChildAt(0, "top"));
    // The builder adds to the count the node already has. Three more files would wrap a 32-bit
    // count round to 1; it must stop at UINT32_MAX instead.
    node->FileCount = UINT32_MAX - 1;
    TTreeBuilder builder(tree, 512);
    TMemoryDirectory top{"", {1, 2, 3}, {}, {}, {}};
    TMemoryListing listing(top);
    ASSERT_TRUE(builder.Build(node, listing, [](const TReadProgress&) { return true; }));
    EXPECT_EQ(node->FileCount, UINT32_MAX);
}

} // namespace
