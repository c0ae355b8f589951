/*
 * Checks the tree that TDirectoryRead builds from a memory listing against one built by plain
 * sorted insertion. Each test makes a TMemoryDirectory, feeds it to both methods with the same
 * cluster size, and hands the two trees to ExpectSameTrees. The slow walk inserts subdirectories
 * one at a time in listing order and adds up sizes from the leaves towards the top, so it serves
 * as the reference.
 */
#include "PlainOutline.h"
#include "RandomTrees.h"
#include "tree/ClusterSize.h"
#include "tree/DirectoryRead.h"
#include "tree/MemoryListing.h"
#include "tree/NameOrder.h"
#include "tree/TreeBuilder.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace {

// The read as a walk that inserts every subdirectory in its sorted place when
// the platform lists it, looking for the place from the first child on.
void PlainScanDirectory(TOutlineTree& tree, std::int32_t index, const TMemoryDirectory& directory,
                        std::int64_t clusterSize) {
    TOutlineNode* node = tree.NodeAt(index);
    for (const std::int64_t size : directory.FileSizes) {
        node->OwnSize[smFileSize] += size;
        node->OwnSize[smAllocatedSize] += RoundUpToCluster(size, clusterSize);
    }
    for (const TMemoryDirectory& sub : directory.Subdirectories) {
        // Looked up again by index on each round, since the previous round added nodes. The index
        // itself stays right: new nodes go below this one and so come after it in pre-order.
        node = tree.NodeAt(index);
        std::int32_t added = 0;
        if (node->HasChildren()) {
            std::int32_t i = 0;
            // Stops at the first child whose name does not sort before the new one. With children
            // a and c, b stops at 1 and takes the place of c, while d runs to 2, the child count,
            // and is added after the last child.
            while (i < node->ChildCount() && NameLess(node->ChildAt(i)->Text(), sub.Name)) {
                ++i;
            }
            added = i < node->ChildCount()
                        ? tree.InsertAt(node->ChildAt(i)->GetIndex(), sub.Name)
                        : tree.AddSibling(node->ChildAt(i - 1)->GetIndex(), sub.Name);
        } else {
            added = tree.AddChildAt(index, sub.Name);
        }
        // The subtree has to be finished before its totals are read below, since they are complete
        // once this call returns.
        PlainScanDirectory(tree, added, sub, clusterSize);
        TOutlineNode* child = tree.NodeAt(added);
        node = tree.NodeAt(index);
        node->TotalSize[smFileSize] += child->TotalSize[smFileSize];
        node->TotalSize[smAllocatedSize] += child->TotalSize[smAllocatedSize];
    }
    // The totals held just the children's sums until here; the directory's own files complete them
    // for the parent to pick up.
    node->TotalSize[smAllocatedSize] += node->OwnSize[smAllocatedSize];
    node->TotalSize[smFileSize] += node->OwnSize[smFileSize];
}

TEST(TreeBuilder, BuildsTheTreeThatSortedInsertsBuild) {
    // Odd seeds give depth 3 with up to 12 subdirectories each, even seeds depth 7 with up to 3.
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
    // One level with 3000 one-byte files in as many subdirectories: at a cluster size of 512 the
    // top's allocated total is 3000 * 512 = 1536000, against 3000 bytes of file size. The fixed
    // seed repeats the same names in each run.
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
