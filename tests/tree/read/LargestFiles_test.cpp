#include "tree/NameOrder.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/LargestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A file as the walk hands it over, with what an independent sort needs.
struct TWalkedFile {
    std::string Path;
    std::int64_t Size[2];
    std::size_t Folder;
    std::string Name;
    std::uint64_t Inode;
};

// A random walk over folders of random files (some sparse, some hard links of
// one another, many of equal sizes), given to `largest`; the files in the
// order they were handed over.
std::vector<TWalkedFile> RandomWalk(std::mt19937& random, TLargestFiles& largest,
                                    std::int64_t clusterSize) {
    std::vector<TWalkedFile> walked;
    std::vector<std::string> path;
    std::size_t folders = 0;
    std::uint64_t nextInode = 1000;
    auto enter = [&](const std::string& name) {
        TWalkStep step;
        step.Name = name;
        const std::string folder = path.empty() ? "" : [&] {
            std::string joined;
            for (std::size_t i = 1; i < path.size(); ++i) {
                joined += (joined.empty() ? "" : "/") + path[i];
            }
            return joined + (path.size() > 1 ? "/" : "") + name;
        }();
        path.push_back(name);
        ++folders;
        const int files = static_cast<int>(random() % 6);
        for (int i = 0; i < files; ++i) {
            TFileEntry file;
            // Unsorted, and A and a apart only by their case.
            file.Name = std::string(1, "bBaAc"[random() % 5]) + std::to_string(random() % 50);
            if (std::any_of(step.Listing.Files.begin(), step.Listing.Files.end(),
                            [&](const TFileEntry& other) { return other.Name == file.Name; })) {
                continue;
            }
            // A few files have two links each, of their own sizes.
            const bool linked = random() % 5 == 0;
            file.Inode = linked ? random() % 8 : nextInode++;
            file.Links = linked ? 2 : 1;
            file.Size = static_cast<std::int64_t>((linked ? file.Inode : random()) % 4) * 3000;
            file.Blocks = !linked && random() % 3 == 0 ? 8 : (file.Size + 511) / 512;
            const std::string filePath = folder.empty() ? file.Name : folder + "/" + file.Name;
            walked.push_back({filePath,
                              {AllocatedSize(file.Size, file.Blocks, clusterSize), file.Size},
                              folders,
                              file.Name,
                              file.Inode});
            step.Listing.Files.push_back(file);
        }
        largest.Take(step);
    };
    auto leave = [&] {
        TWalkStep step;
        step.Kind = TWalkStep::TKind::Leave;
        largest.Take(step);
        path.pop_back();
    };
    enter("top");
    int depth = 1;
    for (int i = 0; i < 40; ++i) {
        if (depth > 1 && random() % 3 == 0) {
            leave();
            --depth;
        } else {
            enter("d" + std::to_string(i));
            ++depth;
        }
    }
    while (depth-- > 0) {
        leave();
    }
    return walked;
}

TEST(LargestFiles, AreTheLargestOfAnIndependentSortInBothSizeModes) {
    for (const TSizeMode mode : {smFileSize, smAllocatedSize}) {
        const TSizeMode other = mode == smFileSize ? smAllocatedSize : smFileSize;
        for (unsigned seed = 1; seed <= 200; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(mode));
            std::mt19937 random(seed);
            const std::size_t count = random() % 12;
            TLargestFiles largest(count, mode);
            largest.SetClusterSize(4096);
            std::vector<TWalkedFile> walked = RandomWalk(random, largest, 4096);

            // A file of several links counts at the first one handed over.
            std::vector<TWalkedFile> expected;
            for (const TWalkedFile& file : walked) {
                if (std::none_of(expected.begin(), expected.end(), [&](const TWalkedFile& seen) {
                        return seen.Inode == file.Inode;
                    })) {
                    expected.push_back(file);
                }
            }
            std::sort(expected.begin(), expected.end(),
                      [&](const TWalkedFile& a, const TWalkedFile& b) {
                          const auto rank = [&](const TWalkedFile& f) {
                              return std::make_tuple(-f.Size[mode], -f.Size[other], f.Folder);
                          };
                          return rank(a) != rank(b) ? rank(a) < rank(b) : NameLess(a.Name, b.Name);
                      });
            expected.resize(std::min(expected.size(), count));

            const std::vector<TLargeFile> got = largest.Largest();
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].Path, expected[i].Path) << "rank " << i;
                EXPECT_EQ(got[i].Size[smFileSize], expected[i].Size[smFileSize]);
                EXPECT_EQ(got[i].Size[smAllocatedSize], expected[i].Size[smAllocatedSize]);
            }
        }
    }
}

} // namespace
