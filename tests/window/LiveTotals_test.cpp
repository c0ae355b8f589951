// The live outline against a fresh read of the same folder: after random
// changes on the disk, once the changes have been heard and applied, every
// folder's sizes, files and subfolders are what a new read finds.
#include "../tree/RootlineWindow.h"
#include "../tree/TempTree.h"
#include "window/LiveTotals.h"

#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/fanotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every folder of a tree as one line: path, both totals, files.
std::string Describe(const TOutlineNode& node, const std::string& path = "") {
    std::ostringstream out;
    const std::string here = path + "/" + std::string(node.Name());
    out << here << ' ' << node.TotalSize[smFileSize] << ' ' << node.TotalSize[smAllocatedSize]
        << ' ' << node.FileCount << '\n';
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        out << Describe(*node.ChildAt(i), here);
    }
    return out.str();
}

std::string FreshRead(const std::string& root) {
    TOutlineTree tree;
    TDirectoryRead read(tree);
    EXPECT_EQ(read.ReadLinuxDirectory(root, "c:", 4096), 0);
    return Describe(*tree.TopNode());
}

class LiveTotalsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Window.Read(Tree.Root()), 0); }

    std::string PathOf(const TOutlineNode& node) {
        std::string path = Tree.Root();
        for (const std::string& name : Window.View().Tree().NamesBelowRead(node)) {
            path += "/" + name;
        }
        return path;
    }

    // Lets the events arrive and the gathered changes be applied. The blocks
    // of files just written are settled first: ext4 may count a new file's
    // blocks only once they are allocated, and the fresh read must see what
    // the live one saw.
    void Settle() {
        ::sync();
        for (int round = 0; round < 4; ++round) {
            QTest::qWait(300);
        }
    }

    std::string Shown() { return Describe(*Window.View().Tree().TopNode()); }

    TTempTree Tree;
    TRootlineWindow Window;
    QString Status;
    TLiveTotals Live{Window.View(), [this](const TOutlineNode& node) { return PathOf(node); },
                     [this](const QString& text) { Status = text; }};
};

void Write(const fs::path& file, std::size_t bytes, bool append = false) {
    std::ofstream out(file, append ? std::ios::app : std::ios::trunc);
    out << std::string(bytes, 'x');
}

// Random creates, appends, truncates, deletes, renames and moves of files and
// folders, whole subtrees too, and hard links made, all across folders.
void Churn(const fs::path& root, std::mt19937& random, int steps) {
    auto pick = [&](bool folders) {
        std::vector<fs::path> found{folders ? root : fs::path()};
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory() == folders) {
                found.push_back(entry.path());
            }
        }
        if (!folders) {
            found.erase(found.begin());
        }
        return found.empty() ? fs::path() : found[random() % found.size()];
    };
    for (int step = 0; step < steps; ++step) {
        const fs::path folder = pick(true);
        const fs::path file = pick(false);
        const std::string name = "n" + std::to_string(random() % 1000);
        std::error_code ignored;
        switch (random() % 9) {
        case 0:
            Write(folder / name, random() % 20000);
            break;
        case 1:
            if (!file.empty()) {
                Write(file, random() % 9000, true);
            }
            break;
        case 2:
            if (!file.empty()) {
                fs::resize_file(file, random() % 3000, ignored);
            }
            break;
        case 3:
            if (!file.empty()) {
                fs::remove(file, ignored);
            }
            break;
        case 4:
            fs::create_directory(folder / name, ignored);
            break;
        case 5:
            if (folder != root) {
                fs::remove_all(folder, ignored);
            }
            break;
        case 6:
            if (!file.empty()) {
                fs::rename(file, pick(true) / name, ignored);
            }
            break;
        case 7: {
            // A subtree moved elsewhere, never into itself.
            const fs::path to = pick(true);
            const auto rel = to.lexically_relative(folder);
            if (folder != root && (rel.empty() || *rel.begin() == "..")) {
                fs::rename(folder, to / name, ignored);
            }
            break;
        }
        case 8:
            if (!file.empty()) {
                fs::create_hard_link(file, pick(true) / name, ignored);
            }
            break;
        }
    }
}

} // namespace

// Both kinds of watch: fanotify where the test may use it (as root), inotify always.
class LiveTotalsKinds : public LiveTotalsTest,
                        public ::testing::WithParamInterface<TFolderWatch::TKind> {
protected:
    void StartLive() {
        Live.Start(0, GetParam());
        if (!Live.Live() && GetParam() == TFolderWatch::TKind::Fanotify) {
            GTEST_SKIP() << "fanotify is not permitted: " << Status.toStdString();
        }
        ASSERT_TRUE(Live.Live()) << Status.toStdString();
        ASSERT_EQ(Live.WatchKind(), GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Watches, LiveTotalsKinds,
                         ::testing::Values(TFolderWatch::TKind::Inotify,
                                           TFolderWatch::TKind::Fanotify),
                         [](const auto& info) {
                             return info.param == TFolderWatch::TKind::Inotify ? "Inotify"
                                                                               : "Fanotify";
                         });

TEST_P(LiveTotalsKinds, FollowsRandomChangesToWhatAFreshReadFinds) {
    std::mt19937 random(20270103);
    for (int round = 0; round < 6; ++round) {
        StartLive();
        Churn(Tree.Root(), random, 40);
        Settle();
        ASSERT_EQ(Shown(), FreshRead(Tree.Root())) << "round " << round;
        EXPECT_TRUE(Status.startsWith("Live: ")) << Status.toStdString();
    }
}

// What changes after the read and before the folder's watch is added, which
// no event tells of, shows without another change there.
TEST_P(LiveTotalsKinds, AChangeBeforeTheWatchIsAddedIsNotMissed) {
    Tree.Directory("a");
    Tree.Directory("b");
    Write(Tree.Path("b/old"), 3000);
    ASSERT_EQ(Window.Read(Tree.Root()), 0);
    Live.BeforeWatching = [this] {
        Write(Tree.Path("a/new"), 7000);
        fs::remove(Tree.Path("b/old"));
    };
    StartLive();
    Settle();
    EXPECT_EQ(Shown(), FreshRead(Tree.Root()));
}

TEST_P(LiveTotalsKinds, ANewFolderIsReadAndWatchedAndARemovedOneLeaves) {
    StartLive();
    fs::create_directories(Tree.Path("a/b/c"));
    Write(Tree.Path("a/b/c/f"), 5000);
    Settle();
    EXPECT_EQ(Shown(), FreshRead(Tree.Root()));
    // Below the new folder, changes are heard as well, and its row says so.
    Write(Tree.Path("a/b/c/g"), 7000);
    Settle();
    EXPECT_EQ(Shown(), FreshRead(Tree.Root()));
    const TOutlineNode& c =
        *ChildNamed(*ChildNamed(*ChildNamed(*Window.View().Tree().TopNode(), "a"), "b"), "c");
    EXPECT_EQ(Window.View().RowMark(c), " (changed)");
    fs::remove_all(Tree.Path("a"));
    Settle();
    EXPECT_EQ(Shown(), FreshRead(Tree.Root()));
    EXPECT_EQ(Window.View().Tree().TopNode()->ChildCount(), 0);
}

// A file of several links is charged to its first folder in walk order, as a
// fresh read charges it, also once that folder has been listed again alone.
TEST_F(LiveTotalsTest, AFileOfSeveralLinksIsChargedWhereAFreshReadChargesIt) {
    const std::vector<std::pair<const char*, std::function<void(TTempTree&)>>> changes = {
        {"the charged folder loses its link", [](TTempTree& t) { fs::remove(t.Path("a/f")); }},
        {"a write through the other link", [](TTempTree& t) { Write(t.Path("b/g"), 30000, true); }},
        {"the charged folder goes", [](TTempTree& t) { fs::remove_all(t.Path("a")); }},
        {"a link before the charged one",
         [](TTempTree& t) { fs::create_hard_link(t.Path("a/f"), t.Path("0/h")); }},
        {"a first link made to a file of one link",
         [](TTempTree& t) { fs::create_hard_link(t.Path("c/one"), t.Path("a/one")); }},
    };
    for (const auto& [what, change] : changes) {
        for (const auto& entry : fs::directory_iterator(Tree.Root())) {
            fs::remove_all(entry.path());
        }
        for (const char* folder : {"0", "a", "b", "c"}) {
            Tree.Directory(folder);
        }
        Write(Tree.Path("a/f"), 10000);
        fs::create_hard_link(Tree.Path("a/f"), Tree.Path("b/g"));
        Write(Tree.Path("c/one"), 5000);
        ::sync();
        ASSERT_EQ(Window.Read(Tree.Root()), 0);
        Live.Start(0, TFolderWatch::TKind::Inotify);
        change(Tree);
        Settle();
        EXPECT_EQ(Shown(), FreshRead(Tree.Root())) << what;
    }
}

TEST_F(LiveTotalsTest, WithFewWatchesItSaysHowManyFoldersAreWatched) {
    for (const char* folder : {"a", "b", "c", "d", "e"}) {
        Tree.Directory(folder);
    }
    ASSERT_EQ(Window.Read(Tree.Root()), 0);
    Live.Start(3, TFolderWatch::TKind::Inotify);
    EXPECT_EQ(Live.Watched(), 3u);
    EXPECT_EQ(Status.toStdString(), "Live in part: 3 of 6 folders watched (the system's limit)");
}

TEST_F(LiveTotalsTest, ALostQueueOfEventsReadsTheTreeAgainAndSaysSo) {
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    std::size_t queued = 16384;
    limit >> queued;
    Tree.Directory("many");
    ASSERT_EQ(Window.Read(Tree.Root()), 0);
    Live.Start(0, TFolderWatch::TKind::Inotify);
    // No event is taken while the files are made, so the kernel's queue runs over.
    // Empty files, so that other tests on the same disk see its free space stay.
    for (std::size_t i = 0; i <= queued; ++i) {
        std::ofstream{Tree.Path("many/" + std::to_string(i))};
    }
    Settle();
    EXPECT_EQ(Shown(), FreshRead(Tree.Root()));
    EXPECT_TRUE(Status.endsWith("changes came too fast, read again")) << Status.toStdString();
}

// The kernel's queue of fanotify events is unbounded, so its overflow cannot
// be forced: the watch reads the kernel's record of one from a pipe.
TEST_F(LiveTotalsTest, AnOverflowOfFanotifysQueueReadsTheTreeAgainAndSaysSo) {
    Tree.Directory("a");
    ASSERT_EQ(Window.Read(Tree.Root()), 0);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
    Live.OpenWatch = [&](const TFolderWatch::TEvents& onEvents, std::string&, TFolderWatch::TKind) {
        return FanotifyWatchOn(onEvents, pipe[0]);
    };
    Live.Start(0, TFolderWatch::TKind::Fanotify);
    ASSERT_TRUE(Live.Live()) << Status.toStdString();
    // Made while the lost events would have told of it.
    Write(Tree.Path("a/f"), 7000);
    Settle();
    ASSERT_NE(Shown(), FreshRead(Tree.Root()));

    fanotify_event_metadata overflow{};
    overflow.event_len = sizeof overflow;
    overflow.vers = FANOTIFY_METADATA_VERSION;
    overflow.metadata_len = sizeof overflow;
    overflow.mask = FAN_Q_OVERFLOW;
    overflow.fd = FAN_NOFD;
    ASSERT_EQ(::write(pipe[1], &overflow, sizeof overflow), static_cast<ssize_t>(sizeof overflow));
    Settle();
    EXPECT_EQ(Shown(), FreshRead(Tree.Root()));
    EXPECT_TRUE(Status.endsWith("changes came too fast, read again")) << Status.toStdString();
    ::close(pipe[1]);
}

TEST_F(LiveTotalsTest, InOrderBySizeTheRowsMoveOnlyOnceTheChangesPause) {
    Tree.Directory("big");
    Tree.Directory("grows");
    Write(Tree.Path("big/f"), 50000);
    Write(Tree.Path("grows/f"), 1000);
    ASSERT_EQ(Window.Read(Tree.Root()), 0);
    Window.View().SetChildOrder(TChildOrder::Size);
    Live.Start(0, TFolderWatch::TKind::Inotify);
    const TOutlineNode& top = *Window.View().Tree().TopNode();
    ASSERT_EQ(top.ChildAt(0)->Name(), "big");

    Write(Tree.Path("grows/f"), 90000);
    Settle();
    // Its total follows at once, its row stays where the user saw it.
    EXPECT_EQ(ChildNamed(top, "grows")->TotalSize[smFileSize], 90000);
    EXPECT_EQ(top.ChildAt(0)->Name(), "big");
    QTest::qWait(3000);
    EXPECT_EQ(top.ChildAt(0)->Name(), "grows");
}
