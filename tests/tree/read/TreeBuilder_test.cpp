#include "tests/tree/PlainOutline.h"
#include "tests/tree/RandomTrees.h"
#include "tree/NameOrder.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"
#include "tree/read/TreeBuilder.h"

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
