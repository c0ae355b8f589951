#include "platform/DirectoryReader.h"
#include "tests/tree/TempTree.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TDirectoryReader OpenTop(const std::string& path) {
    TDirectoryReader::TOpenResult result{};
    TDirectoryReader top = TDirectoryReader::Open(path, result);
    EXPECT_EQ(result, TDirectoryReader::TOpenResult::Opened) << path;
    return top;
}

} // namespace

TEST(DirectoryListing, AStopAskedForEndsTheListingBeforeItsEntries) {
    TTempTree temp;
    for (int i = 0; i < 50; ++i) {
        std::string name = "f";
        temp.File(name += std::to_string(i), 1);
    }
    for (const bool stop : {false, true}) {
        const std::atomic<bool> flag{stop};
        TDirectoryListing listing;
        OpenTop(temp.Root()).ReadListing(listing, &flag);
        EXPECT_EQ(listing.FileCount(), stop ? 0 : 50) << stop;
    }
}

// Run by mounts_test.sh, where the fixture's "tree" holds "sub", a file and
// a file system mounted on "mnt".
TEST(DirectoryListingMounts, AMountPointIsNoSubdirectory) {
    const char* fixture = std::getenv("ROOTLINE_MOUNT_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
    }
    TDirectoryListing listing;
    OpenTop(std::string(fixture) + "/tree").ReadListing(listing);
    EXPECT_EQ(listing.Subdirectories, std::vector<std::string>{"sub"});
    EXPECT_EQ(listing.FileCount(), 1);
}
