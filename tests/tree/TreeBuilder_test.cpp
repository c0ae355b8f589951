#include "PlainOutline.h"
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
        node = tree.NodeAt(index);
        std::int32_t added = 0;
        if (node->HasChildren()) {
            std::int32_t i = 0;
            while (i < node->ChildCount() && NameLess(node->ChildAt(i)->Text(), sub.Name)) {
                ++i;
            }
            added = i < node->ChildCount()
                        ? tree.InsertAt(node->ChildAt(i)->GetIndex(), sub.Name)
                        : tree.AddSibling(node->ChildAt(i - 1)->GetIndex(), sub.Name);
        } else {
            added = tree.AddChildAt(index, sub.Name);
        }
        PlainScanDirectory(tree, added, sub, clusterSize);
        TOutlineNode* child = tree.NodeAt(added);
        node = tree.NodeAt(index);
        node->TotalSize[smFileSize] += child->TotalSize[smFileSize];
        node->TotalSize[smAllocatedSize] += child->TotalSize[smAllocatedSize];
    }
    node->TotalSize[smAllocatedSize] += node->OwnSize[smAllocatedSize];
    node->TotalSize[smFileSize] += node->OwnSize[smFileSize];
}

std::string RandomName(std::mt19937& random) {
    // Few letters, so that names share prefixes and differ only in case.
    static const std::string letters = "aAbB_\x7f\xc3\xa9";
    std::string name;
    const int length = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < length; ++i) {
        name += letters[random() % letters.size()];
    }
    return name;
}

TMemoryDirectory RandomDirectory(std::mt19937& random, const std::string& name, int depth,
                                 int fanout) {
    TMemoryDirectory directory{name, {}, {}, {}};
    for (int i = static_cast<int>(random() % 4); i > 0; --i) {
        directory.FileSizes.push_back(static_cast<std::int64_t>(random() % 100000));
    }
    if (depth == 0) {
        return directory;
    }
    std::set<std::string> names;
    for (int i = static_cast<int>(random() % (fanout + 1)); i > 0; --i) {
        names.insert(RandomName(random));
    }
    std::vector<std::string> shuffled(names.begin(), names.end());
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const std::string& child : shuffled) {
        directory.Subdirectories.push_back(RandomDirectory(random, child, depth - 1, fanout));
    }
    return directory;
}

void ExpectSameTrees(TOutlineTree& plain, TOutlineTree& built) {
    const auto a = PlainPreorder(plain.RootNode());
    const auto b = PlainPreorder(built.RootNode());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i]->Name(), b[i]->Name()) << i;
        ASSERT_EQ(a[i]->Level(), b[i]->Level()) << i;
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            ASSERT_EQ(a[i]->OwnSize[mode], b[i]->OwnSize[mode]) << i;
            ASSERT_EQ(a[i]->TotalSize[mode], b[i]->TotalSize[mode]) << i;
        }
        ASSERT_EQ(a[i]->GetIndex(), b[i]->GetIndex());
    }
}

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
