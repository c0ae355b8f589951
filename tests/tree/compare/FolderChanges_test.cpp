#include "tests/tree/RandomTrees.h"
#include "tests/tree/compare/PathSizes.h"
#include "tree/NameOrder.h"
#include "tree/compare/FolderChanges.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

void ReadInto(TOutlineTree& tree, const TMemoryDirectory& top, const std::string& topName) {
    TDirectoryRead read(tree);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, topName, 4096), 0);
}

std::vector<std::string> Names(const TFolderPair& pair) {
    return {pair.NamesBelowTop->begin(), pair.NamesBelowTop->end()};
}

// A random tree and the same changed at random, read as two trees; the tops
// have other names, as the tops of a saved read and a read of the same
// folder may. Either tree's children stand largest first on some seeds, as
// the view may show them.
struct TreePair {
    explicit TreePair(unsigned seed) : random(seed) {
        TMemoryDirectory top = RandomDirectory(random, "", 4, 4);
        ReadInto(then, top, "/srv/old");
        ChangeAtRandom(random, top);
        ReadInto(now, top, "new");
        if (seed % 3 == 1)
            then.OrderChildren(TChildOrder::Size, smFileSize);
        if (seed % 3 == 2)
            now.OrderChildren(TChildOrder::Size, smAllocatedSize);
    }
    std::mt19937 random;
    TOutlineTree then;
    TOutlineTree now;
};

// In name order the walk goes as the paths go.
TEST(FolderChanges, EveryFolderOfBothTreesWithItsChangeInPreorder) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TreePair trees(seed);
        for (const auto& [mode, order] : {std::pair{smAllocatedSize, TWalkOrder::Newer},
                                          std::pair{smFileSize, TWalkOrder::Names}}) {
            std::map<std::vector<std::string>, TExpectedChange> found;
            std::vector<std::string> previous;
            // The folders above the one visited, by depth.
            std::vector<std::vector<std::string>> above;
            WalkBothTrees(
                *trees.then.TopNode(), *trees.now.TopNode(),
                [&](const TFolderPair& pair) {
                    const std::vector<std::string> path = Names(pair);
                    EXPECT_EQ(pair.Depth, static_cast<std::int32_t>(path.size()));
                    EXPECT_TRUE(pair.Then != nullptr || pair.Now != nullptr);
                    // Pre-order: the folder visited just before at one level up is its parent.
                    above.resize(path.size());
                    if (!path.empty()) {
                        EXPECT_EQ(above.back(),
                                  std::vector<std::string>(path.begin(), path.end() - 1));
                    }
                    above.push_back(path);
                    if (order == TWalkOrder::Names && pair.Depth > 0) {
                        EXPECT_TRUE(std::lexicographical_compare(
                            previous.begin(), previous.end(), path.begin(), path.end(), NameLess));
                    }
                    previous = path;
                    for (const TOutlineNode* node : {pair.Then, pair.Now}) {
                        if (node != nullptr) {
                            EXPECT_EQ(PathBelowTop(node), path);
                        }
                    }
                    const TFolderChange change = FolderChange(pair, mode);
                    EXPECT_EQ(change.Change, change.Now - change.Then);
                    EXPECT_EQ(change.Kind, pair.Then == nullptr  ? TFolderChange::TKind::New
                                           : pair.Now == nullptr ? TFolderChange::TKind::Gone
                                                                 : TFolderChange::TKind::Kept);
                    EXPECT_FALSE(found.contains(path)) << "visited twice";
                    found[path] = {pair.Then != nullptr, pair.Now != nullptr, change.Then,
                                   change.Now};
                    return true;
                },
                order);
            EXPECT_EQ(found,
                      ExpectedChanges(PathSizesOf(trees.then), PathSizesOf(trees.now), mode));
        }
    }
}

// Gone folders come after those still there under the same parent, and a
// visit that says no leaves out what is below.
TEST(FolderChanges, GoneFoldersFollowUnderTheirParentAndAVisitMayLeaveASubtreeOut) {
    const TMemoryDirectory before{
        .Name = "",
        .Subdirectories = {{.Name = "a", .Subdirectories = {{.Name = "gone", .FileSizes = {5}}}},
                           {.Name = "old", .Subdirectories = {{.Name = "deep"}}},
                           {.Name = "z", .FileSizes = {1}}}};
    const TMemoryDirectory after{
        .Name = "",
        .Subdirectories = {{.Name = "a", .FileSizes = {9}},
                           {.Name = "b", .Subdirectories = {{.Name = "c"}}},
                           {.Name = "z", .FileSizes = {1}}}};
    TOutlineTree then;
    TOutlineTree now;
    ReadInto(then, before, "top");
    ReadInto(now, after, "top");
    std::vector<std::string> visited;
    WalkBothTrees(*then.TopNode(), *now.TopNode(), [&](const TFolderPair& pair) {
        std::string text = ".";
        for (const std::string_view name : *pair.NamesBelowTop)
            text += "/" + std::string(name);
        const TFolderChange change = FolderChange(pair, smFileSize);
        text += change.Kind == TFolderChange::TKind::New    ? " new"
                : change.Kind == TFolderChange::TKind::Gone ? " gone"
                                                            : "";
        visited.push_back(text + " " + std::to_string(change.Change));
        return change.Kind == TFolderChange::TKind::Kept;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{". 4", "./a 4", "./a/gone gone -5", "./b new 0",
                                                 "./z 0", "./old gone 0"}));
}

TEST(FolderChanges, TheMatchedNodeIsTheOlderTreesFolderAtTheSameNames) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TreePair trees(seed);
        const TPathSizes then = PathSizesOf(trees.then);
        for (TOutlineNode* node : PlainPreorder(trees.now.RootNode())) {
            const std::vector<std::string> path = PathBelowTop(node);
            const TOutlineNode* matched = MatchedNode(*trees.then.TopNode(), path);
            ASSERT_EQ(matched != nullptr, then.contains(path));
            if (matched != nullptr) {
                EXPECT_EQ(PathBelowTop(matched), path);
            }
        }
    }
}

TEST(FolderChanges, TopsAreTheSameFolderButForSlashesAtTheirEnds) {
    const struct {
        const char* A;
        const char* B;
        bool Same;
    } cases[] = {
        {"/srv/www", "/srv/www/", true},
        {"/", "/", true},
        {"/", "//", true},
        {"/srv/www", "/srv/ww", false},
        {"/srv", "srv", false},
        {"/srv/www", "/srv//www", false},
        {"/", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameReadTop(c.A, c.B), c.Same) << c.A << " " << c.B;
        EXPECT_EQ(SameReadTop(c.B, c.A), c.Same) << c.B << " " << c.A;
    }
}

} // namespace
