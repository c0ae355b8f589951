#pragma once

#include "tree/read/ListingSource.h"

#include <string>
#include <vector>

// A directory tree held in memory, for reading without a disk: synthetic
// trees in benchmarks, exact trees in tests.
struct TMemoryDirectory {
    std::string Name;
    std::vector<std::int64_t> FileSizes;
    std::vector<TSparseFile> SparseFiles;
    std::vector<TLinkedFile> LinkedFiles;
    // In any order, as a platform might list them.
    std::vector<TMemoryDirectory> Subdirectories;
    // As the disk's listing gives it: the directory was not read whole.
    int ReadError = 0;
};

// Hands a TMemoryDirectory over as a walk, subdirectories in name order.
class TMemoryListing : public TListingSource {
public:
    explicit TMemoryListing(const TMemoryDirectory& top) : top_(top) {}

    bool Next(TWalkStep& step) override;

private:
    struct TFrame {
        std::vector<const TMemoryDirectory*> Subdirectories;
        std::size_t NextChild = 0;
    };

    void Enter(const TMemoryDirectory& directory, TWalkStep& step);

    const TMemoryDirectory& top_;
    bool started_ = false;
    std::vector<TFrame> frames_;
};
