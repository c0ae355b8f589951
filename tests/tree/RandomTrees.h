#pragma once

// Random directory trees in memory, and the comparison of two read trees.

#include "tests/tree/PlainOutline.h"
#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"
#include "tree/read/MemoryListing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

inline std::string RandomName(std::mt19937& random) {
    // Few letters, so that names share prefixes and differ only in case.
    static const std::string letters = "aAbB_\x7f\xc3\xa9";
    std::string name;
    const int length = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < length; ++i) {
        name += letters[random() % letters.size()];
    }
    return name;
}

inline TMemoryDirectory RandomDirectory(std::mt19937& random, const std::string& name, int depth,
                                        int fanout) {
    TMemoryDirectory directory{name, {}, {}, {}, {}};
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

inline void ExpectSameTrees(TOutlineTree& plain, TOutlineTree& built) {
    const auto a = PlainPreorder(plain.RootNode());
    const auto b = PlainPreorder(built.RootNode());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i]->Name(), b[i]->Name()) << i;
        ASSERT_EQ(a[i]->Level(), b[i]->Level()) << i;
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            ASSERT_EQ(a[i]->OwnSize(mode), b[i]->OwnSize(mode)) << i;
            ASSERT_EQ(a[i]->TotalSize[mode], b[i]->TotalSize[mode]) << i;
        }
        ASSERT_EQ(a[i]->GetIndex(), b[i]->GetIndex());
    }
}

// A random name that none of the directory's subdirectories has.
inline std::string FreshChildName(std::mt19937& random, const TMemoryDirectory& directory) {
    for (;;) {
        const std::string name = RandomName(random) + RandomName(random);
        if (std::none_of(directory.Subdirectories.begin(), directory.Subdirectories.end(),
                         [&](const TMemoryDirectory& child) { return child.Name == name; })) {
            return name;
        }
    }
}

// The tree some time later: in some directories a file added or one gone, a
// subdirectory added, removed or renamed (a subtree moved to another name).
inline void ChangeAtRandom(std::mt19937& random, TMemoryDirectory& directory) {
    switch (random() % 8) {
    case 0:
        directory.FileSizes.push_back(1 + static_cast<std::int64_t>(random() % 200000));
        break;
    case 1:
        if (!directory.FileSizes.empty()) {
            directory.FileSizes.erase(directory.FileSizes.begin() +
                                      static_cast<long>(random() % directory.FileSizes.size()));
        }
        break;
    case 2:
        directory.Subdirectories.push_back(
            RandomDirectory(random, FreshChildName(random, directory), 2, 3));
        break;
    default:
        break;
    }
    auto& children = directory.Subdirectories;
    if (!children.empty() && random() % 4 == 0) {
        children.erase(children.begin() + static_cast<long>(random() % children.size()));
    }
    if (!children.empty() && random() % 4 == 0) {
        const std::size_t renamed = random() % children.size();
        children[renamed].Name = FreshChildName(random, directory);
    }
    for (TMemoryDirectory& child : children) {
        if (random() % 2 == 0) {
            ChangeAtRandom(random, child);
        }
    }
}
