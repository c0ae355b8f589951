#include "platform/DirectorySearch.h"
#include "support/ScopedDriveTable.h"
#include "support/ScratchDirectory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

using Listing = std::map<std::string, std::tuple<std::int64_t, int>>;

// Every entry of one search, failing on a name that comes twice.
Listing ListAll(const std::string& pattern, int attributes, int* firstResult = nullptr) {
    TDirectorySearch search;
    TSearchRec rec;
    Listing listing;
    int result = search.FindFirst(pattern, attributes, rec);
    if (firstResult != nullptr) {
        *firstResult = result;
    }
    if (result != 0) {
        return listing;
    }
    while (result == 0) {
        bool added = listing.emplace(rec.Name, std::make_tuple(rec.Size, rec.Attr)).second;
        EXPECT_TRUE(added) << "returned twice: " << rec.Name;
        result = search.FindNext(rec);
    }
    EXPECT_EQ(result, kSearchNoMoreFiles);
    return listing;
}

// a 3-byte file, an empty file, two folders (one of them with a leading dot),
// a link to a folder, a dangling link, and names with unusual bytes.
class DirectorySearchTree : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.WriteFile("three.txt", "abc");
        scratch.WriteFile("empty", "");
        scratch.WriteFile("Sub/inner.txt", "inner");
        scratch.MakeDirectory(".cache");
        ASSERT_EQ(::symlink("Sub", (scratch / "to-sub").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere/at/all", (scratch / "dangling").c_str()), 0);
        scratch.WriteFile("caf\xc3\xa9 \xff", "12345");
        scratch.WriteFile("tab\there", "1");
        scratch.WriteFile("line\nend", "12");
    }

    ScratchDirectory scratch;
};

TEST_F(DirectorySearchTree, EveryEntryOnceWithItsSizeAndDirectoryBit) {
    ScopedDriveTable drives({{'d', scratch.Path()}});
    const Listing expected = {
        {"three.txt", {3, 0}},     {"empty", {0, 0}},
        {"Sub", {0, faDirectory}}, {".cache", {0, faDirectory}},
        {"to-sub", {3, 0}}, // the link itself: its text "Sub"
        {"dangling", {14, 0}},     {"caf\xc3\xa9 \xff", {5, 0}},
        {"tab\there", {1, 0}},     {"line\nend", {2, 0}},
    };
    EXPECT_EQ(ListAll("d:\\*.*", faDirectory), expected);
    EXPECT_EQ(ListAll(scratch.Path() + "/*", faDirectory), expected);

    // Without the directory bit in the mask only the other entries come.
    Listing filesOnly = expected;
    filesOnly.erase("Sub");
    filesOnly.erase(".cache");
    EXPECT_EQ(ListAll("d:\\*.*", 0), filesOnly);

    // The link to a folder was not followed: its target is listed on its own.
    EXPECT_EQ(ListAll("d:\\Sub\\*.*", faDirectory), (Listing{{"inner.txt", {5, 0}}}));
}

TEST_F(DirectorySearchTree, PatternsAndResults) {
    ScopedDriveTable drives({{'d', scratch.Path()}});
    scratch.MakeDirectory("Sub/nothing");
    const struct {
        std::string pattern;
        int attributes;
        int result;
        std::size_t entries;
    } cases[] = {
        {"d:\\*.txt", 0, 0, 1},
        {"d:\\t*", 0, 0, 3},
        {"d:\\three.txt", 0, 0, 1},
        {"d:\\Sub", 0, kSearchNoMoreFiles, 0},
        {"d:\\Sub", faDirectory, 0, 1},
        {"d:\\..", faDirectory, kSearchNoMoreFiles, 0},
        {"d:\\Sub\\nothing\\*.*", faDirectory, kSearchNoMoreFiles, 0},
        {"d:\\missing\\*.*", faDirectory, kSearchPathNotFound, 0},
        {"d:\\three.txt\\*.*", faDirectory, kSearchPathNotFound, 0},
        {"q:\\*.*", faDirectory, kSearchPathNotFound, 0},
        {"nothing at all", faDirectory, kSearchNoMoreFiles, 0},
    };
    for (const auto& c : cases) {
        int result = -1;
        Listing listing = ListAll(c.pattern, c.attributes, &result);
        EXPECT_EQ(result, c.result) << c.pattern;
        EXPECT_EQ(listing.size(), c.entries) << c.pattern;
    }
}

TEST_F(DirectorySearchTree, FileExists) {
    ScopedDriveTable drives({{'d', scratch.Path()}});
    const struct {
        std::string name;
        int attributes;
        bool exists;
    } cases[] = {
        {"d:\\three.txt", 0, true},     {scratch / "three.txt", 0, true},
        {"d:\\THREE.TXT", 0, false},    {"d:\\dangling", 0, true},
        {"d:\\to-sub", 0, true},        {"d:\\Sub", 0, false},
        {"d:\\Sub", faDirectory, true}, {"d:\\Sub\\inner.txt", 0, true},
        {"d:\\missing", 0, false},      {"d:\\missing\\x", 0, false},
        {"q:\\three.txt", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.name, c.attributes), c.exists) << c.name;
    }
}

// Root reads every folder; unprivileged_test.sh runs this as an ordinary user.
TEST_F(DirectorySearchTree, UnreadableFolderIsNotAMissingOneAsUser) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    std::string locked = scratch.MakeDirectory("locked");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    int result = -1;
    ListAll(locked + "/*", faDirectory, &result);
    EXPECT_EQ(result, kSearchAccessDenied);
    ::chmod(locked.c_str(), 0700);
}

// Run by mounts_test.sh inside a mount namespace of its own, where "inside" is
// a folder with a file system mounted on its "mnt".
TEST(DirectorySearchMounts, MountPointIsNoDirectoryToDescendInto) {
    const char* fixture = std::getenv("ROOTLINE_MOUNT_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
    }
    std::string tree = std::string(fixture) + "/tree";
    EXPECT_EQ(ListAll(tree + "/*", faDirectory),
              (Listing{{"sub", {0, faDirectory}}, {"mnt", {0, 0}}, {"file", {4, 0}}}));
}

} // namespace
