#include "platform/EInOutError.h"
#include "platform/TextFile.h"
#include "support/DescriptorHog.h"
#include "tests/tree/TempTree.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/DirectoryWalk.h"
#include "tree/read/ParallelWalk.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TDirectoryReader OpenTop(const std::string& path) {
    TDirectoryReader::TOpenResult result{};
    TDirectoryReader top = TDirectoryReader::Open(path, result);
    EXPECT_EQ(result, TDirectoryReader::TOpenResult::Opened) << path;
    return top;
}

// Every step of a walk as a line: enter with the name and the listing's files
// in reading order, or leave.
std::vector<std::string> Steps(TListingSource& source) {
    std::vector<std::string> lines;
    TWalkStep step;
    while (source.Next(step)) {
        std::ostringstream line;
        if (step.Kind == TWalkStep::TKind::Leave) {
            line << "leave";
        } else {
            line << "enter " << step.Name << ":";
            for (const std::int64_t size : step.Listing.FileSizes) {
                line << " " << size;
            }
            for (const TSparseFile& file : step.Listing.SparseFiles) {
                line << " sparse " << file.Size << "/" << file.Blocks;
            }
            for (const TLinkedFile& file : step.Listing.LinkedFiles) {
                line << " link " << file.Inode << "=" << file.Size << "/" << file.Blocks;
            }
            EXPECT_TRUE(step.Listing.Subdirectories.empty()) << step.Name;
        }
        lines.push_back(line.str());
    }
    return lines;
}

std::vector<std::string> SequentialSteps(const std::string& path) {
    TDirectoryWalk walk(OpenTop(path));
    return Steps(walk);
}

// A tree of random shape with names that sort in tricky ways (case, bytes
// above 127, prefixes, leading dots), files of random sizes, some sparse,
// hard and symbolic links and empty directories.
void PlantRandomTree(const TTempTree& temp, unsigned seed, int directories, int files) {
    std::mt19937 random(seed);
    const std::vector<std::string> stems = {"a",  "B",    "c",         "ab",   "Ab",  "aB",
                                            "z",  "Zeta", "\xc3\xa9t", "\xff", ".d",  "_x",
                                            "10", "9",    "a b",       "sub",  "SUB", "a\tb"};
    std::vector<std::string> paths = {""};
    for (int i = 0; i < directories; ++i) {
        // Mostly below a recent directory, so that some paths run deep.
        const std::size_t parent =
            random() % 3 == 0
                ? random() % paths.size()
                : paths.size() - 1 - random() % std::min<std::size_t>(paths.size(), 4);
        const std::string name = stems[random() % stems.size()] + std::to_string(i % 7);
        const std::string path = paths[parent].empty() ? name : paths[parent] + "/" + name;
        if (::mkdir(temp.Path(path).c_str(), 0755) == 0) {
            paths.push_back(path);
        }
    }
    std::vector<std::string> made;
    for (int i = 0; i < files; ++i) {
        const std::string& directory = paths[random() % paths.size()];
        const std::string path =
            (directory.empty() ? "" : directory + "/") + "f" + std::to_string(i);
        if (!made.empty() && random() % 15 == 0) {
            temp.HardLink(made[random() % made.size()], path);
        } else if (!made.empty() && random() % 20 == 0) {
            temp.Symlink("../" + made[random() % made.size()], path);
        } else if (random() % 10 == 0) {
            temp.SparseFile(path, static_cast<off_t>(random() % 10000000), 4096);
            made.push_back(path);
        } else {
            temp.File(path, static_cast<off_t>(random() % 3 == 0 ? 0 : random() % 100000));
            made.push_back(path);
        }
    }
    temp.WriteOut();
}

// A directory of `entries` files of different sizes, some hard-linked, some
// sparse, with
// subdirectories of a few files among them.
void PlantHugeDirectory(const TTempTree& temp, const std::string& name, int entries) {
    temp.Directory(name);
    for (int i = 0; i < entries; ++i) {
        const std::string path = name + "/e" + std::to_string(i);
        if (i % 100 == 7) {
            temp.Directory(path);
            temp.File(path + "/inside", i);
        } else if (i % 50 == 3) {
            temp.HardLink(name + "/e0", path);
        } else if (i % 50 == 11) {
            temp.SparseFile(path, 100000 + i);
        } else {
            temp.File(path, i * 7 % 1000);
        }
    }
}

struct TLimitsCase {
    const char* what;
    int threads;
    TReadAheadLimits limits;
};

const TLimitsCase kLimitsCases[] = {
    {"defaults", 4, {}},
    {"one thread", 1, {}},
    {"many threads", 16, {}},
    // Only the directory the walk waits for may be read then.
    {"read-ahead of one directory", 4, {1, 16u << 20, 0}},
    {"read-ahead of one byte", 4, {4096, 1, 0}},
    // Directories are reached again by name from the top.
    {"one open directory", 4, {4096, 16u << 20, 1}},
    {"everything tight", 3, {2, 64, 1}},
    // Large directories taken early fill the read-ahead.
    {"read-ahead of two directories", 1, {2, 16u << 20, 0}},
    // The top and one directory at a time, reached from the top.
    {"fewest descriptors", 4, {4096, 16u << 20, 0, 3}},
    {"few descriptors, many threads", 16, {4096, 16u << 20, 0, 7}},
    // Every listing counts as read from the disk: the spare workers join in.
    {"spare workers", 2, {4096, 16u << 20, 0, 0, std::chrono::microseconds(0)}},
    // More threads than may stat at once: most wait with a directory listed.
    {"spare workers, many threads", 16, {4096, 16u << 20, 0, 0, std::chrono::microseconds(0)}},
    {"spare workers, everything tight", 2, {3, 64, 1, 7, std::chrono::microseconds(0)}},
};

class ParallelWalkRandomTree : public ::testing::TestWithParam<TLimitsCase> {
protected:
    // Four trees for every case, made once. The last has directories large
    // enough to be taken out of order and stated by several workers together.
    static void SetUpTestSuite() {
        for (const unsigned seed : {1u, 2u, 3u}) {
            trees_.push_back(std::make_unique<TTempTree>());
            PlantRandomTree(*trees_.back(), seed, 150, 600);
        }
        trees_.push_back(std::make_unique<TTempTree>());
        PlantRandomTree(*trees_.back(), 4, 150, 600);
        for (const char* name : {"huge", "huge2", "huge3"}) {
            PlantHugeDirectory(*trees_.back(), name, 4000);
        }
        // Until their blocks are allocated on the disk their files show
        // none, and a walk would take them for sparse ones.
        trees_.back()->WriteOut();
    }
    static void TearDownTestSuite() { trees_.clear(); }

    static std::vector<std::unique_ptr<TTempTree>> trees_;
};

std::vector<std::unique_ptr<TTempTree>> ParallelWalkRandomTree::trees_;

TEST_P(ParallelWalkRandomTree, GivesTheStepsOfTheSequentialWalk) {
    for (const auto& temp : trees_) {
        const std::vector<std::string> expected = SequentialSteps(temp->Root());
        ASSERT_GT(expected.size(), 150u);
        TParallelWalk walk(OpenTop(temp->Root()), GetParam().threads, {}, GetParam().limits);
        EXPECT_EQ(Steps(walk), expected) << temp->Root();
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, ParallelWalkRandomTree, ::testing::ValuesIn(kLimitsCases),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The tree as lines of name, level and both sizes, in pre-order.
void Dump(const TOutlineNode* node, std::vector<std::string>& out) {
    out.push_back(std::string(static_cast<std::size_t>(node->Level()), ' ') +
                  std::string(node->Name()) + " " + std::to_string(node->OwnSize(smFileSize)) +
                  "/" + std::to_string(node->OwnSize(smAllocatedSize)) + " " +
                  std::to_string(node->TotalSize[smFileSize]) + "/" +
                  std::to_string(node->TotalSize[smAllocatedSize]));
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        Dump(node->ChildAt(i), out);
    }
}

std::vector<std::string> ReadTree(const std::string& path, int threads,
                                  const std::string& below = {}) {
    TOutlineTree tree;
    TDirectoryRead read(tree);
    read.SetReadThreads(threads);
    EXPECT_EQ(read.ReadLinuxDirectory(path, "top", 4096), 0);
    std::vector<std::string> lines;
    TOutlineNode* node = tree.TopNode();
    if (!below.empty()) {
        node = nullptr;
        for (std::int32_t i = 0; i < tree.TopNode()->ChildCount(); ++i) {
            if (tree.TopNode()->ChildAt(i)->Name() == below) {
                node = tree.TopNode()->ChildAt(i);
            }
        }
        EXPECT_NE(node, nullptr) << below;
    }
    if (node) {
        Dump(node, lines);
    }
    return lines;
}

TEST(ParallelRead, BuildsTheTreeOfTheSequentialRead) {
    TTempTree temp;
    PlantRandomTree(temp, 7, 300, 2000);
    const std::vector<std::string> expected = ReadTree(temp.Root(), 1);
    ASSERT_GT(expected.size(), 300u);
    for (const int threads : {2, 8}) {
        EXPECT_EQ(ReadTree(temp.Root(), threads), expected) << threads << " threads";
    }
}

// The steps of one subdirectory of the top, from its enter to its leave.
std::vector<std::string> StepsOf(const std::string& name, const std::vector<std::string>& steps) {
    std::vector<std::string> part;
    int depth = 0;
    for (const std::string& step : steps) {
        if (step == "leave") {
            --depth;
        }
        if (!part.empty() || (depth == 1 && step.rfind("enter " + name + ":", 0) == 0)) {
            part.push_back(step);
            if (depth == 1 && step == "leave") {
                break;
            }
        }
        if (step != "leave") {
            ++depth;
        }
    }
    return part;
}

TEST(ParallelRead, ATreeChangedWhileItIsReadKeepsWhatDidNotChange) {
    TTempTree temp;
    temp.Directory("still");
    temp.Directory("churn");
    PlantRandomTree(temp, 11, 200, 800);
    for (int i = 0; i < 40; ++i) {
        temp.File("still/s" + std::to_string(i), i * 100);
    }
    temp.WriteOut();
    const std::vector<std::string> still = ReadTree(temp.Root(), 1, "still");

    // Directories appear, fill, move and vanish under "churn" meanwhile.
    std::atomic<bool> done{false};
    std::thread churn([&] {
        for (unsigned round = 0; !done.load(); ++round) {
            const std::string a = temp.Path("churn/a" + std::to_string(round % 5));
            const std::string b = temp.Path("churn/b" + std::to_string(round % 5));
            ::mkdir(a.c_str(), 0755);
            ::mkdir((a + "/in").c_str(), 0755);
            const int fd = ::open((a + "/in/f").c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
            ::rename(a.c_str(), b.c_str());
            ::unlink((b + "/in/f").c_str());
            ::rmdir((b + "/in").c_str());
            ::rmdir(b.c_str());
        }
    });
    // Also when every directory below the top is reached again by name, so
    // that some of those names lead elsewhere by then.
    const std::vector<std::string> stillSteps = StepsOf("still", SequentialSteps(temp.Root()));
    ASSERT_GE(stillSteps.size(), 2u);
    for (int read = 0; read < 30; ++read) {
        EXPECT_EQ(ReadTree(temp.Root(), 4, "still"), still) << "read " << read;
        TParallelWalk walk(OpenTop(temp.Root()), 4, {}, {4096, 16u << 20, 1});
        EXPECT_EQ(StepsOf("still", Steps(walk)), stillSteps) << "read " << read;
    }
    done = true;
    churn.join();
}

TEST(ParallelWalk, ATopThatCannotBeOpenedIsADirectoryWithoutEntries) {
    TParallelWalk walk(TDirectoryReader(), 2);
    EXPECT_EQ(Steps(walk), (std::vector<std::string>{"enter :", "leave"}));
}

TEST(ParallelWalk, AFalseWaitHookStopsTheWalkInsideAHugeDirectory) {
    TTempTree temp;
    temp.Directory("big");
    for (int i = 0; i < 20000; ++i) {
        temp.File("big/f" + std::to_string(i), 1);
    }
    for (const int threads : {2, 8}) {
        int calls = 0;
        TParallelWalk walk(OpenTop(temp.Root()), threads, [&] { return ++calls < 0; });
        TWalkStep step;
        // The walk may still be inside "big" when the hook answers false; a
        // listing cut short by the stop is never handed over.
        while (walk.Next(step)) {
            if (step.Kind == TWalkStep::TKind::Enter && step.Name == "big") {
                EXPECT_EQ(step.Listing.FileSizes.size(), 20000u);
            }
        }
        EXPECT_FALSE(walk.Next(step));
    }
}

TEST(ParallelRead, CancelFromTheMessagePumpEmptiesTheTree) {
    TTempTree temp;
    PlantRandomTree(temp, 5, 200, 500);
    struct TCancellingHost : TReadHost {
        TDirectoryRead* read = nullptr;
        int pumps = 0;
        int cancelAt = 0;
        void PumpMessages(const TReadProgress&) override {
            if (++pumps == cancelAt) {
                read->CancelRead();
            }
        }
    };
    for (const int cancelAt : {1, 2, 50}) {
        TOutlineTree tree;
        TCancellingHost host;
        TDirectoryRead read(tree, &host);
        host.read = &read;
        host.cancelAt = cancelAt;
        read.SetReadThreads(4);
        EXPECT_EQ(read.ReadLinuxDirectory(temp.Root(), "top", 4096), -1) << cancelAt;
        EXPECT_EQ(tree.NodeCount(), 0) << cancelAt;
        EXPECT_FALSE(read.Reading());
    }
}

// Siblings with subdirectories two levels down, so that a walk wants several
// directories open at once.
void PlantWideTree(const TTempTree& temp) {
    for (int i = 0; i < 40; ++i) {
        const std::string sibling = "d" + std::to_string(i);
        temp.Directory(sibling);
        temp.Directory(sibling + "/a");
        temp.Directory(sibling + "/a/x");
        temp.Directory(sibling + "/b");
        temp.File(sibling + "/a/x/f", i * 10);
        temp.File(sibling + "/b/g", i);
    }
}

std::unique_ptr<TListingSource> DiskWalk(TDirectoryReader top, int threads) {
    if (threads == 1) {
        return std::make_unique<TDirectoryWalk>(std::move(top));
    }
    return std::make_unique<TParallelWalk>(std::move(top), threads);
}

// The undefined-behaviour checker needs a pipe the first time it looks at an
// object of a polymorphic type: the walk and the error meet it here, while
// there are descriptors to be had.
void MeetTheCheckerFirst(const std::string& root, int threads) {
    Steps(*DiskWalk(OpenTop(root), threads));
    const EInOutError error = OutOfDescriptors(root);
    EXPECT_EQ(error.ErrorCode, kIoTooManyOpenFiles) << error.what();
}

struct TFewDescriptorsCase {
    const char* what;
    // 1 is the walk without workers.
    int threads;
    // Descriptors left free once the top is open, and when the others come back.
    std::size_t spare;
    int givenBackAfterMs;
    bool fails;
};

const TFewDescriptorsCase kFewDescriptorsCases[] = {
    // The directories above give theirs up; they are opened again from below.
    {"alone with one", 1, 1, -1, false},
    {"alone with none", 1, 0, -1, true},
    {"workers with two", 4, 2, -1, false},
    // Their budget counted on more than there are: they wait for them.
    {"workers with none for a moment", 4, 0, 100, false},
    {"workers with none", 4, 0, -1, true},
};

void PrintTo(const TFewDescriptorsCase& param, std::ostream* out) {
    *out << param.what;
}

class FewDescriptors : public ::testing::TestWithParam<TFewDescriptorsCase> {};

TEST_P(FewDescriptors, GiveTheWholeTreeOrFailTheRead) {
    const TFewDescriptorsCase& param = GetParam();
    TTempTree temp;
    PlantWideTree(temp);
    const std::vector<std::string> expected = SequentialSteps(temp.Root());
    ASSERT_EQ(expected.size(), 2u + 40u * 8u);
    MeetTheCheckerFirst(temp.Root(), param.threads);

    TDirectoryReader top = OpenTop(temp.Root());
    TDescriptorHog hog(param.spare, param.givenBackAfterMs);
    const std::unique_ptr<TListingSource> walk = DiskWalk(std::move(top), param.threads);
    try {
        const std::vector<std::string> steps = Steps(*walk);
        EXPECT_FALSE(param.fails) << "no failure";
        EXPECT_EQ(steps, expected);
    } catch (const EInOutError& error) {
        EXPECT_TRUE(param.fails) << error.what();
        EXPECT_EQ(error.ErrorCode, kIoTooManyOpenFiles);
        EXPECT_EQ(std::string(error.what()).rfind("Cannot open " + temp.Root() + "/d", 0), 0)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("Too many open files"), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, FewDescriptors, ::testing::ValuesIn(kFewDescriptorsCases),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(FewDescriptors, ATopThatCannotBeOpenedForThemFailsTheReadAndLeavesTheTree) {
    TTempTree temp;
    PlantWideTree(temp);
    for (const int threads : {1, 4}) {
        MeetTheCheckerFirst(temp.Root(), threads);
        TOutlineTree tree;
        TDirectoryRead read(tree);
        read.SetReadThreads(threads);
        ASSERT_EQ(read.ReadLinuxDirectory(temp.Root(), "top", 4096), 0);
        std::vector<std::string> before;
        Dump(tree.TopNode(), before);
        TOutlineNode* d0 = tree.TopNode()->ChildAt(0);
        ASSERT_EQ(d0->Name(), "d0");
        {
            TDescriptorHog hog(0, -1);
            EXPECT_THROW(read.ReadLinuxDirectory(temp.Root(), "top", 4096), EInOutError) << threads;
            EXPECT_THROW(read.ReadSubtree(*d0, temp.Root()), EInOutError) << threads;
        }
        EXPECT_FALSE(read.Reading());
        std::vector<std::string> after;
        Dump(tree.TopNode(), after);
        EXPECT_EQ(after, before) << threads;
    }
}

// Runs `body` in a child process as a user of its own, whose limit of
// processes lets it start `threads` threads; the child's exit status, 77 when
// it could not become that user, 125 when `body` threw, -1 when it died.
int ExitOfChildWithThreads(int threads, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t user = 40000 + static_cast<uid_t>(::getpid() % 20000);
        const rlimit limit{static_cast<rlim_t>(threads) + 1, static_cast<rlim_t>(threads) + 1};
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0 ||
            ::setrlimit(RLIMIT_NPROC, &limit) != 0) {
            ::_exit(77);
        }
        // Nothing of the child returns into the test.
        try {
            ::_exit(body());
        } catch (...) {
            ::_exit(125);
        }
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::size_t ThreadsOfThisProcess() {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++threads;
    }
    return threads;
}

TEST(ParallelWalk, GoesOnWithTheThreadsItCouldStartOrAlone) {
    TTempTree temp;
    PlantWideTree(temp);
    // The child reads as another user.
    ASSERT_EQ(::chmod(temp.Root().c_str(), 0755), 0);
    const std::vector<std::string> expectedSteps = SequentialSteps(temp.Root());
    const std::vector<std::string> expectedTree = ReadTree(temp.Root(), 1);
    for (const int startable : {0, 3}) {
        const int status = ExitOfChildWithThreads(startable, [&] {
            {
                TParallelWalk walk(OpenTop(temp.Root()), 8);
                if (ThreadsOfThisProcess() != 1 + static_cast<std::size_t>(startable)) {
                    return 1;
                }
                if (Steps(walk) != expectedSteps) {
                    return 2;
                }
            }
            // As the window and rootline-scan read.
            return ReadTree(temp.Root(), 8) == expectedTree ? 0 : 3;
        });
        if (status == 77) {
            GTEST_SKIP() << "cannot become a user of its own";
        }
        EXPECT_EQ(status, 0) << startable << " threads startable";
    }
}

TEST(ParallelRead, ProgressCountsDirectoriesFilesAndBytes) {
    TTempTree temp;
    temp.Directory("a");
    temp.Directory("a/b");
    temp.File("x", 10);
    temp.File("a/y", 200);
    temp.File("a/b/z", 3000);
    for (const int threads : {1, 4}) {
        TOutlineTree tree;
        TDirectoryRead read(tree);
        read.SetReadThreads(threads);
        ASSERT_EQ(read.ReadLinuxDirectory(temp.Root(), "top", 4096), 0);
        EXPECT_EQ(read.Progress().Directories, 3) << threads;
        EXPECT_EQ(read.Progress().Files, 3) << threads;
        EXPECT_EQ(read.Progress().Bytes, 3210) << threads;
    }
}

} // namespace
