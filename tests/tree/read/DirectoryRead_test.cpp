#include "platform/EInOutError.h"
#include "support/ScopedDriveTable.h"
#include "support/TreeShape.h"
#include "tests/tree/PlainOutline.h"
#include "tests/tree/RandomTrees.h"
#include "tests/tree/TempTree.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"
#include "tree/read/ReadError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TRecordingReadHost : TReadHost {
    std::function<void(int)> onPump;
    int pumps = 0;
    std::int64_t barScale = -1;
    std::vector<std::string> paths;

    void PumpMessages(const TReadProgress&) override {
        if (onPump) {
            onPump(++pumps);
        }
    }
    void SetBarScale(std::int64_t scale) override { barScale = scale; }
    void PathChanged(const std::string& path) override { paths.push_back(path); }
};

std::vector<std::string> ChildNames(TOutlineNode* node) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        names.push_back(std::string(node->ChildAt(i)->Name()));
    }
    return names;
}

TOutlineNode* Child(TOutlineNode* node, const std::string& name) {
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        if (node->ChildAt(i)->Name() == name) {
            return node->ChildAt(i);
        }
    }
    return nullptr;
}

// Own and total sizes as {allocated, file}.
struct TSizes {
    std::int64_t ownAllocated, ownFile, totalAllocated, totalFile;
    bool operator==(const TSizes&) const = default;
};
TSizes SizesOf(const TOutlineNode* node) {
    return {node->OwnSize(smAllocatedSize), node->OwnSize(smFileSize),
            node->TotalSize[smAllocatedSize], node->TotalSize[smFileSize]};
}
void PrintTo(const TSizes& s, std::ostream* os) {
    *os << "own " << s.ownAllocated << "/" << s.ownFile << ", total " << s.totalAllocated << "/"
        << s.totalFile;
}

// Reads from disk, each with the walk of one thread and with the parallel one:
// what they give must not depend on the walk.
class DirectoryRead : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { read.SetReadThreads(GetParam()); }

    std::int16_t ReadTemp(std::int64_t clusterSize = 2048) {
        return read.ReadLinuxDirectory(temp.Root(), "top", clusterSize);
    }

    TTempTree temp;
    TOutlineTree tree;
    TRecordingReadHost host;
    TDirectoryRead read{tree, &host};
};

TEST_P(DirectoryRead, ChildrenAreInNameOrderWithTheirOwnCase) {
    for (const char* name : {"B", "a", "C", "b", "ba", "Zed", "b\xc3\xa9", "\xe2\x82\xac", "_x"}) {
        temp.Directory(name);
    }
    ASSERT_EQ(ReadTemp(), 0);
    // Only A to Z fold, so "_" (code 95) comes before every letter; "B" and "b"
    // differ by their bytes; bytes above 127 sort by code.
    EXPECT_EQ(ChildNames(tree.NodeAt(1)),
              (std::vector<std::string>{"_x", "a", "B", "b", "ba", "b\xc3\xa9", "C", "Zed",
                                        "\xe2\x82\xac"}));
}

// A file of `size` bytes named `name` in the open directory `fd`, written
// out, so that its blocks hold its length.
void PlantFile(int fd, const char* name, off_t size) {
    const int file = ::openat(fd, name, O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    const std::string bytes(static_cast<std::size_t>(size), 'x');
    EXPECT_EQ(::write(file, bytes.data(), bytes.size()), size);
    ::close(file);
}

// Writes a tree held in memory to disk, below the directory `path`.
void Plant(const std::string& path, const TMemoryDirectory& directory) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0) << path;
    for (std::size_t i = 0; i < directory.FileSizes.size(); ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "f%zu", i);
        PlantFile(fd, name, directory.FileSizes[i]);
    }
    for (const TMemoryDirectory& sub : directory.Subdirectories) {
        ASSERT_EQ(::mkdirat(fd, sub.Name.c_str(), 0755), 0) << sub.Name;
        Plant(path + "/" + sub.Name, sub);
    }
    ::close(fd);
}

TEST_P(DirectoryRead, ReadsADiskTreeAsTheSameTreeHeldInMemory) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        const TMemoryDirectory top = RandomDirectory(random, "", 3, 8);
        const std::string path = temp.Path(std::to_string(seed));
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        Plant(path, top);
        ASSERT_EQ(read.ReadLinuxDirectory(path, "top", 4096), 0);
        TOutlineTree inMemory;
        TDirectoryRead memoryRead(inMemory);
        TMemoryListing listing(top);
        ASSERT_EQ(memoryRead.ReadListings(listing, "top", 4096), 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameTrees(inMemory, tree);
    }
}

TEST_P(DirectoryRead, SumsBothSizesOverTheTree) {
    temp.File("empty", 0);
    temp.File("one", 1);
    temp.File("unit", 2048);
    temp.Directory(".cache");
    temp.File(".cache/blob", 3000);
    temp.Directory("sub");
    temp.Directory("sub/deeper");
    temp.File("sub/deeper/x", 2049);
    // A link to a directory is an entry of its own size, never followed; its
    // target is held in its inode, so it occupies no block.
    temp.Directory("big");
    temp.File("big/huge", 1000000);
    temp.Symlink("big", "link");
    ASSERT_EQ(ReadTemp(), 0);

    TOutlineNode* top = tree.NodeAt(1);
    EXPECT_EQ(ChildNames(top), (std::vector<std::string>{".cache", "big", "sub"}));
    EXPECT_EQ(SizesOf(top), (TSizes{4096, 2049 + 3, 4096 + 4096 + 1001472 + 4096,
                                    2049 + 3 + 3000 + 1000000 + 2049}));
    EXPECT_EQ(SizesOf(Child(top, ".cache")), (TSizes{4096, 3000, 4096, 3000}));
    TOutlineNode* sub = Child(top, "sub");
    EXPECT_EQ(SizesOf(sub), (TSizes{0, 0, 4096, 2049}));
    EXPECT_EQ(SizesOf(Child(sub, "deeper")), (TSizes{4096, 2049, 4096, 2049}));
    EXPECT_EQ(tree.NodeCount(), 5);
    EXPECT_TRUE(top->Expanded());
    EXPECT_EQ(host.barScale, top->TotalSize[smFileSize]);
    EXPECT_EQ(host.paths, std::vector<std::string>{"top"});
    EXPECT_FALSE(read.Reading());
    EXPECT_FALSE(tree.Updating());
}

// Root reads every folder; unprivileged_test.sh runs this as an ordinary user.
TEST_P(DirectoryRead, FoldersClosedToTheUserAreMarkedWithTheirReasonAsUser) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    temp.File("file", 10);
    for (const char* name : {"closed", "unlisted", "unsearchable", "open"}) {
        temp.Directory(name);
        temp.File(std::string(name) + "/inner", 100);
    }
    temp.Directory("open/shut");
    const struct {
        const char* name;
        mode_t mode;
    } modes[] = {{"closed", 0}, {"unlisted", 0311}, {"unsearchable", 0644}, {"open/shut", 0}};
    for (const auto& folder : modes) {
        ASSERT_EQ(::chmod(temp.Path(folder.name).c_str(), folder.mode), 0);
    }
    ASSERT_EQ(ReadTemp(), 0);
    TOutlineNode* top = tree.TopNode();
    std::vector<std::string> unreadable;
    for (const TUnreadableDirectory& folder : read.Unreadable()) {
        EXPECT_EQ(folder.Error, EACCES) << folder.Node->Name();
        EXPECT_TRUE(folder.Node->Unreadable);
        unreadable.push_back(folder.Node->NodePath());
    }
    EXPECT_EQ(unreadable, (std::vector<std::string>{"top\\closed", "top\\open\\shut",
                                                    "top\\unlisted", "top\\unsearchable"}));
    EXPECT_FALSE(top->Unreadable);
    EXPECT_FALSE(Child(top, "open")->Unreadable);
    EXPECT_EQ(top->FileCount, 1u);
    EXPECT_EQ(Child(top, "open")->FileCount, 1u);
    EXPECT_EQ(Child(top, "unsearchable")->FileCount, 0u);
    for (const auto& folder : modes) {
        ::chmod(temp.Path(folder.name).c_str(), 0755);
    }
}

TEST_P(DirectoryRead, HardLinksOccupyTheirSpaceOnce) {
    // A file of 3000 bytes under its first name "f" and further names.
    const struct {
        std::vector<const char*> otherNames;
        TSizes top, sub;
    } cases[] = {
        {{"sub/h"}, {4096, 3000, 4096, 6000}, {0, 3000, 0, 3000}},
        {{"g", "sub/h"}, {4096, 6000, 4096, 9000}, {0, 3000, 0, 3000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.otherNames.size() + 1) + " names");
        TTempTree links;
        links.File("f", 3000);
        links.Directory("sub");
        for (const char* name : c.otherNames) {
            links.HardLink("f", name);
        }
        ASSERT_EQ(read.ReadLinuxDirectory(links.Root(), "top", 2048), 0);
        TOutlineNode* top = tree.NodeAt(1);
        // Every entry has the file's size; its space belongs to the first entry read.
        EXPECT_EQ(SizesOf(top), c.top);
        EXPECT_EQ(SizesOf(Child(top, "sub")), c.sub);
    }
}

TEST_P(DirectoryRead, ATreeDeeperThanTheTreeAllowsIsCountedIntoItsDeepestNode) {
    // 300 levels of 20-byte names: the path is longer than any path may be.
    // Levels 9 and 199 also hold a directory "zz", read after the deep chain
    // below them, when the walk has come back up that far.
    const std::string name(20, 'd');
    int fd = ::open(temp.Root().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 2; level <= 300; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << level;
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = inner;
        PlantFile(fd, "f", 1);
        if (level == 9 || level == 199) {
            ASSERT_EQ(::mkdirat(fd, "zz", 0755), 0);
            const int zz = ::openat(fd, "zz", O_RDONLY | O_DIRECTORY);
            PlantFile(zz, "g", 1000);
            ::close(zz);
        }
    }
    ::close(fd);
    // A low limit of open files does not cut the read short.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::int16_t result = ReadTemp(512);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(result, 0);

    EXPECT_EQ(tree.NodeCount(), 258);
    TOutlineNode* node = tree.NodeAt(1);
    for (int level = 2; level <= 256; ++level) {
        ASSERT_NE(node = Child(node, name), nullptr) << level;
        if (level == 10 || level == 200) {
            ASSERT_NE(Child(node->Parent(), "zz"), nullptr) << level;
            EXPECT_EQ(SizesOf(Child(node->Parent(), "zz")), (TSizes{1024, 1000, 1024, 1000}));
        }
    }
    EXPECT_EQ(node->Level(), 256);
    EXPECT_FALSE(node->HasChildren());
    // Levels 256 to 300 each hold a file of one byte.
    EXPECT_EQ(SizesOf(node), (TSizes{45 * 512, 45, 45 * 512, 45}));
    EXPECT_EQ(SizesOf(tree.NodeAt(1)), (TSizes{0, 0, 299 * 512 + 2048, 299 + 2000}));
}

TEST_P(DirectoryRead, CancelEmptiesTheTree) {
    for (const char* name : {"a", "b", "c", "a/x", "a/y"}) {
        temp.Directory(name);
    }
    for (int cancelAt : {1, 3}) {
        host.onPump = [&](int pump) {
            if (pump == cancelAt) {
                read.CancelRead();
            }
        };
        host.pumps = 0;
        EXPECT_EQ(ReadTemp(), -1) << cancelAt;
        EXPECT_EQ(tree.NodeCount(), 0) << cancelAt;
        EXPECT_EQ(tree.RootNode()->VisibleBelow(), 0);
        EXPECT_FALSE(read.Reading());
        EXPECT_EQ(tree.UpdateDepth(), 0);
        EXPECT_FALSE(tree.Updating());
    }
    // The next read brackets its changes as the first one did.
    host.onPump = [&](int) { EXPECT_TRUE(tree.Updating()); };
    EXPECT_EQ(ReadTemp(), 0);
    EXPECT_EQ(tree.NodeCount(), 6);
}

TEST_P(DirectoryRead, APathThatDoesNotExistLeavesTheTree) {
    temp.Directory("kept");
    ASSERT_EQ(ReadTemp(), 0);
    EXPECT_EQ(read.ReadLinuxDirectory(temp.Path("missing"), "missing", 2048), -1);
    EXPECT_EQ(read.ReadLinuxDirectory(temp.Path("kept/missing/deeper"), "x", 2048), -1);
    EXPECT_EQ(tree.NodeCount(), 2);
    EXPECT_EQ(tree.NodeAt(2)->Name(), "kept");
}

TEST_P(DirectoryRead, ADirectoryWithoutFilesHasBarScaleOne) {
    temp.Directory("only");
    temp.Directory("only/dirs");
    ASSERT_EQ(ReadTemp(), 0);
    EXPECT_EQ(SizesOf(tree.NodeAt(1)), (TSizes{0, 0, 0, 0}));
    EXPECT_EQ(host.barScale, 1);
    EXPECT_EQ(tree.NodeCount(), 3);
}

// Root alone may mount; the mounts stay in a namespace of this process's own.
bool PrivateMountNamespace() {
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST_P(DirectoryRead, AMountPointInsideTheTreeIsNotRead) {
    if (!PrivateMountNamespace()) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    temp.Directory("mnt");
    temp.File("here", 100);
    ASSERT_EQ(::mount("tmpfs", temp.Path("mnt").c_str(), "tmpfs", 0, "size=1m"), 0);
    temp.Directory("mnt/inside");
    temp.File("mnt/inside/big", 500000);
    const std::int16_t result = ReadTemp();
    ::umount(temp.Path("mnt").c_str());
    ASSERT_EQ(result, 0);
    EXPECT_EQ(tree.NodeCount(), 1);
    EXPECT_EQ(SizesOf(tree.NodeAt(1)), (TSizes{2048, 100, 2048, 100}));
}

// A bind mount has the device of the folder it is in: the folder bound into
// itself, and a sibling bound onto another folder, would each count twice.
TEST_P(DirectoryRead, ABindMountInsideTheTreeIsNotRead) {
    if (!PrivateMountNamespace()) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    for (const char* folder : {"self", "sub", "copy"}) {
        temp.Directory(folder);
    }
    temp.File("data", 12);
    temp.File("sub/f", 3);
    ASSERT_EQ(::mount(temp.Root().c_str(), temp.Path("self").c_str(), nullptr, MS_BIND, nullptr),
              0);
    ASSERT_EQ(
        ::mount(temp.Path("sub").c_str(), temp.Path("copy").c_str(), nullptr, MS_BIND, nullptr), 0);
    const std::int16_t result = ReadTemp(512);
    ::umount(temp.Path("copy").c_str());
    ::umount(temp.Path("self").c_str());
    ASSERT_EQ(result, 0);
    TOutlineNode* top = tree.NodeAt(1);
    EXPECT_EQ(ChildNames(top), std::vector<std::string>{"sub"});
    EXPECT_EQ(SizesOf(top), (TSizes{512, 12, 1024, 15}));
}

// The walk of one thread opens a listed subdirectory only after the pump that
// follows its parent's listing: a mount made there is found when it is opened.
TEST(DirectoryReadOneThread, AMountMadeAfterTheListingIsNotRead) {
    if (!PrivateMountNamespace()) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    TTempTree temp;
    temp.Directory("late");
    temp.File("here", 100);
    TOutlineTree tree;
    TRecordingReadHost host;
    TDirectoryRead read(tree, &host);
    read.SetReadThreads(1);
    host.onPump = [&](int pump) {
        if (pump == 1) {
            ASSERT_EQ(::mount("tmpfs", temp.Path("late").c_str(), "tmpfs", 0, "size=1m"), 0);
            temp.File("late/inside", 500000);
        }
    };
    const std::int16_t result = read.ReadLinuxDirectory(temp.Root(), "top", 2048);
    ::umount(temp.Path("late").c_str());
    ASSERT_EQ(result, 0);
    EXPECT_EQ(host.pumps, 1);
    EXPECT_EQ(tree.NodeCount(), 1);
    EXPECT_EQ(SizesOf(tree.NodeAt(1)), (TSizes{2048, 100, 2048, 100}));
}

// A folder read again is reached as it was read: one that has become a mount
// point (or, in the window's tests, a link) is no longer there, and the tree
// stays as it was.
TEST_P(DirectoryRead, AFolderReadAgainThatIsNowAMountPointIsNoLongerThere) {
    if (!PrivateMountNamespace()) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    for (const char* folder : {"kept", "sub", "sub/inner"}) {
        temp.Directory(folder);
    }
    temp.File("sub/inner/file", 100);
    ASSERT_EQ(ReadTemp(), 0);
    TOutlineNode* inner = Child(Child(tree.NodeAt(1), "sub"), "inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(read.ReadSubtree(*inner, temp.Root()), 0) << "read again in place";
    ASSERT_EQ(::mount("tmpfs", temp.Path("sub").c_str(), "tmpfs", 0, "size=1m"), 0);
    temp.Directory("sub/inner");
    temp.File("sub/inner/other", 500000);
    const std::int16_t result = read.ReadSubtree(*inner, temp.Root());
    ::umount(temp.Path("sub").c_str());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(SizesOf(tree.NodeAt(1)), (TSizes{0, 0, 2048, 100}));
    EXPECT_EQ(SizesOf(inner), (TSizes{2048, 100, 2048, 100}));
    EXPECT_EQ(tree.NodeCount(), 4);
}

TEST_P(DirectoryRead, ProgramPathsAreReadOnTheirDrive) {
    temp.Directory("sub");
    temp.File("sub/f", 10);
    const ScopedDriveTable drives({{'q', temp.Root()}});
    for (const char* path : {"q:\\", "q:"}) {
        host.paths.clear();
        ASSERT_EQ(read.ReadDirectories(path), 0) << path;
        EXPECT_EQ(tree.NodeAt(1)->Name(), "q:");
        EXPECT_EQ(ChildNames(tree.NodeAt(1)), std::vector<std::string>{"sub"});
        EXPECT_EQ(host.paths, std::vector<std::string>{"q:\\"});
        EXPECT_GT(read.ClusterSize(), 0);
    }
    // A folder's top row shows its last name, the reported path the whole.
    host.paths.clear();
    ASSERT_EQ(read.ReadDirectories("q:\\sub\\"), 0);
    EXPECT_EQ(tree.NodeAt(1)->Name(), "sub");
    EXPECT_EQ(host.paths, std::vector<std::string>{"q:\\sub"});
    EXPECT_EQ(tree.NodeAt(1)->TotalSize[smFileSize], 10);
    for (const char* missing : {"q:\\nothing", "x:\\", "no drive"}) {
        EXPECT_EQ(read.ReadDirectories(missing), -1) << missing;
        EXPECT_EQ(tree.NodeAt(1)->Name(), "sub") << missing;
        read.ReportPath();
        EXPECT_EQ(host.paths.back(), "q:\\sub") << missing;
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, DirectoryRead, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneThread")
                                                    : std::to_string(info.param) + "Threads";
                         });

TEST(DirectoryReadFailure, AnErrorPassesThroughAfterTheCleanUp) {
    // Lists two directories, then fails.
    struct TFailingSource : TListingSource {
        int steps = 0;
        bool Next(TWalkStep& step) override {
            if (++steps == 3) {
                throw std::runtime_error("disk on fire");
            }
            step.Kind = TWalkStep::TKind::Enter;
            step.Name = "d" + std::to_string(steps);
            return true;
        }
    } source;
    TOutlineTree tree;
    TDirectoryRead read(tree);
    EXPECT_THROW(read.ReadListings(source, "top", 512), std::runtime_error);
    EXPECT_FALSE(read.Reading());
    EXPECT_EQ(tree.UpdateDepth(), 0);
    EXPECT_FALSE(tree.Updating());
    // The part that was built stays.
    EXPECT_EQ(tree.NodeCount(), 2);
}

// A tree in memory whose walk stops after two steps, as `stop` says.
struct TStoppingSource : TListingSource {
    explicit TStoppingSource(const TMemoryDirectory& top, std::function<void()> stop)
        : listing(top), stop(std::move(stop)) {}
    bool Next(TWalkStep& step) override {
        if (++steps == 3) {
            stop();
        }
        return listing.Next(step);
    }
    TMemoryListing listing;
    std::function<void()> stop;
    int steps = 0;
};

// A read that cannot finish leaves no tree read in part: a read in place
// leaves the view empty, a read beside leaves the tree shown as it was.
TEST(DirectoryReadFailure, AReadThatCannotFinishLeavesNoPartOfItsTree) {
    const TMemoryDirectory shown{
        "",
        {1},
        {},
        {},
        {{"a", {2}, {}, {}, {{"b", {3}, {}, {}, {}}}}, {"u", {}, {}, {}, {}, EACCES}}};
    const TMemoryDirectory next{
        "", {4}, {}, {}, {{"p", {}, {}, {}, {}}, {"q", {}, {}, {}, {}}, {"r", {}, {}, {}, {}}}};
    const std::string outOfMemory = "Not enough memory to read the whole tree of top.";
    const struct {
        const char* Name;
        TReadPlace Place;
        std::function<void(TDirectoryRead&)> Stop;
        std::string Raised;
    } cases[] = {
        {"out of memory in place", TReadPlace::InPlace,
         [](TDirectoryRead&) { throw std::bad_alloc(); }, outOfMemory},
        {"out of memory beside", TReadPlace::Beside,
         [](TDirectoryRead&) { throw std::bad_alloc(); }, outOfMemory},
        {"a failed listing beside", TReadPlace::Beside,
         [](TDirectoryRead&) { throw EInOutError(5, "Cannot read /top/q"); }, "Cannot read /top/q"},
        {"a cancel beside", TReadPlace::Beside, [](TDirectoryRead& read) { read.CancelRead(); },
         ""},
    };
    for (const auto& c : cases) {
        TOutlineTree tree;
        TDirectoryRead read(tree);
        TMemoryListing first(shown);
        ASSERT_EQ(read.ReadListings(first, "top", 512), 0);
        TOutlineNode* top = tree.TopNode();
        top->ChildAt(0)->SetExpanded(true);
        tree.ZoomIn(top->ChildAt(0));
        const std::vector<std::string> shape = TreeShape(tree);

        TStoppingSource source(next, [&] { c.Stop(read); });
        std::string raised;
        try {
            EXPECT_EQ(read.ReadListings(source, "top", 4096, c.Place), -1) << c.Name;
        } catch (const std::exception& error) {
            raised = error.what();
        }
        EXPECT_EQ(raised, c.Raised) << c.Name;
        EXPECT_FALSE(read.Busy()) << c.Name;
        EXPECT_EQ(BrokenInvariant(tree), "") << c.Name;
        if (c.Place == TReadPlace::InPlace) {
            EXPECT_EQ(tree.NodeCount(), 0) << c.Name;
            EXPECT_TRUE(read.Unreadable().empty()) << c.Name;
            continue;
        }
        EXPECT_EQ(TreeShape(tree), shape) << c.Name;
        EXPECT_EQ(tree.ReadNode(), top) << c.Name;
        EXPECT_EQ(read.Unreadable().size(), 1u) << c.Name;
        EXPECT_EQ(read.ClusterSize(), 512) << c.Name;
    }
}

// A directory of ever more subdirectories.
struct TEndlessSource : TListingSource {
    bool Next(TWalkStep& step) override {
        step = TWalkStep{};
        if (steps++ % 2 == 0) {
            step.Name = "d" + std::to_string(1000000000 + steps);
        } else {
            step.Kind = TWalkStep::TKind::Leave;
        }
        // The top directory is entered once and never left.
        if (steps == 1) {
            step.Kind = TWalkStep::TKind::Enter;
            ++steps;
        }
        return true;
    }
    std::int64_t steps = 0;
};

// Until memory runs out, in a process of its own with little room: the read
// ends with its message, and the tree is empty (read in place) or as it was
// (read beside), also when even the clean-up finds no room to spare.
void ReadUntilMemoryRunsOut(TReadPlace place) {
    TOutlineTree tree;
    TDirectoryRead read(tree);
    const TMemoryDirectory shown{"", {1}, {}, {}, {{"a", {2}, {}, {}, {}}}};
    TMemoryListing first(shown);
    if (read.ReadListings(first, "top", 512) != 0) {
        std::_Exit(2);
    }
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    const rlimit room{static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + (64 << 20)),
                      RLIM_INFINITY};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &room) != 0) {
        std::_Exit(3);
    }
    TEndlessSource endless;
    std::string raised;
    try {
        read.ReadListings(endless, "top", 4096, place);
    } catch (const EOutOfMemory& error) {
        raised = error.what();
    }
    const std::int32_t left = place == TReadPlace::InPlace ? 0 : 2;
    const bool sound = raised == "Not enough memory to read the whole tree of top." &&
                       tree.NodeCount() == left && !read.Busy() && tree.UpdateDepth() == 0;
    std::fprintf(stderr, "raised \"%s\", %d nodes left\n", raised.c_str(), tree.NodeCount());
    std::_Exit(sound ? 0 : 1);
}

TEST(DirectoryReadFailure, OutOfMemoryInAProcessWithLittleRoom) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadUntilMemoryRunsOut(TReadPlace::InPlace), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ReadUntilMemoryRunsOut(TReadPlace::Beside), ::testing::ExitedWithCode(0), "");
}

// Read again beside the tree shown: that tree stays whole while the new one
// is read, then the new one takes its place as a read in place would leave it.
TEST(DirectoryReadBeside, TheNewTreeTakesThePlaceOfTheShownOneOnceItIsWhole) {
    const TMemoryDirectory shown{"", {1}, {}, {}, {{"a", {2}, {}, {}, {{"b", {3}, {}, {}, {}}}}}};
    const TMemoryDirectory next{
        "", {4}, {}, {}, {{"p", {8}, {}, {}, {}}, {"q", {}, {}, {}, {}, EACCES}}};
    TOutlineTree tree;
    TRecordingReadHost host;
    TDirectoryRead read(tree, &host);
    TMemoryListing first(shown);
    ASSERT_EQ(read.ReadListings(first, "top", 512), 0);
    tree.ZoomIn(tree.TopNode()->ChildAt(0));
    const std::vector<std::string> before = TreeShape(tree);
    std::vector<std::vector<std::string>> shownMeanwhile;
    host.onPump = [&](int) { shownMeanwhile.push_back(TreeShape(tree)); };
    host.paths.clear();

    TMemoryListing again(next);
    ASSERT_EQ(read.ReadListings(again, "top", 4096, TReadPlace::Beside), 0);
    EXPECT_EQ(shownMeanwhile, std::vector<std::vector<std::string>>(3, before));
    EXPECT_EQ(TreeShape(tree), (std::vector<std::string>{"top", ".p", ".q"}));
    EXPECT_EQ(tree.ZoomParent(), nullptr);
    EXPECT_TRUE(tree.TopNode()->Expanded());
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 3);
    EXPECT_EQ(tree.TopNode()->TotalSize[smAllocatedSize], 8192);
    EXPECT_EQ(host.barScale, 12);
    EXPECT_EQ(host.paths, std::vector<std::string>{"top"});
    ASSERT_EQ(read.Unreadable().size(), 1u);
    EXPECT_EQ(read.Unreadable()[0].Node, tree.TopNode()->ChildAt(1));
    EXPECT_EQ(read.ClusterSize(), 4096);
    EXPECT_EQ(BrokenInvariant(tree), "");
}

TEST(DirectoryReadPath, ADriveIsReportedWithItsBackslash) {
    TOutlineTree tree;
    TRecordingReadHost host;
    TDirectoryRead read(tree, &host);
    TMemoryDirectory drive{"", {10}, {}, {}, {{"usr", {5}, {}, {}, {}}}};
    TMemoryListing listing(drive);
    ASSERT_EQ(read.ReadListings(listing, "c:", 512), 0);
    EXPECT_EQ(host.paths, std::vector<std::string>{"c:\\"});
    EXPECT_EQ(tree.NodeAt(1)->Name(), "c:");
    EXPECT_EQ(tree.NodeAt(2)->NodePath(), "c:\\usr");
}

} // namespace
