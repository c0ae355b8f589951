/*
 * Drives TOutlineStrings, which presents a TOutlineTree as a numbered list of lines: line i is
 * node i + 1, written with one tab per level below the top. Changes to the lines go through to the
 * tree, so the tests edit lines and then look at the tree's shape. The later tests cover the owner
 * that is told about the end of a load, and the stored form, a list with one string per line.
 */
#include "platform/Stream.h"
#include "support/TreeShape.h"
#include "tests/tree/TempTree.h"
#include "tree/read/DirectoryRead.h"
#include "tree/view/OutlineStrings.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Shape = std::vector<std::string>;

// loading is the answer given when the strings ask whether the owner is itself being read;
// finished counts the calls that end a load.
struct TCountingOwner : TOutlineStringsOwner {
    bool loading = false;
    int finished = 0;
    bool LoadingFromLayout() const override { return loading; }
    void FinishLoading() override { ++finished; }
};

void Load(TOutlineStrings& strings, const std::string& text) {
    TMemoryStream stream(text);
    strings.LoadLines(stream);
}

// 0 means the step ran through; exceptions of other types are not caught.
int ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const EOutlineError& error) {
        return error.ErrorNumber();
    }
    return 0;
}

TEST(OutlineStrings, LinesAreTheNodesInIndexOrder) {
    TOutlineTree tree;
    TOutlineStrings strings(tree);
    Load(strings, "top\r\n\ta\r\n\t\ta1\r\n\tb\r\n");
    EXPECT_EQ(strings.LineCount(), 4);
    const Shape expected = {"top", "\ta", "\t\ta1", "\tb"};
    for (std::int32_t i = 0; i < strings.LineCount(); ++i) {
        EXPECT_EQ(strings.LineAt(i), expected[static_cast<std::size_t>(i)]);
    }
    int data = 0;
    strings.SetLineData(2, &data);
    EXPECT_EQ(strings.LineData(2), &data);
    EXPECT_EQ(tree.NodeAt(3)->UserData(), &data);
}

TEST(OutlineStrings, LinesOfATreeReadFromADirectory) {
    TTempTree disk;
    disk.Directory("sub");
    disk.Directory("sub/inner");
    TOutlineTree tree;
    TDirectoryRead read(tree);
    ASSERT_EQ(read.ReadLinuxDirectory(disk.Root(), "c:", 4096), 0);
    TOutlineStrings strings(tree);
    EXPECT_EQ(strings.LineCount(), 3);
    EXPECT_EQ(strings.LineAt(0), tree.NodeAt(1)->Text());
    EXPECT_EQ(strings.LineAt(0)[0], 'c');
    EXPECT_EQ(strings.LineAt(1), "\tsub");
    EXPECT_EQ(strings.LineAt(2), "\t\tinner");
}

TEST(OutlineStrings, ChangesGoToTheTree) {
    TOutlineTree tree;
    TOutlineStrings strings(tree);
    Load(strings, "top\r\n\ta\r\n\tb\r\n");
    strings.InsertLine(1, "  new");
    EXPECT_EQ(TreeShape(tree), (Shape{"top", ".  new", ".a", ".b"}));
    strings.DeleteLine(2);
    EXPECT_EQ(TreeShape(tree), (Shape{"top", ".  new", ".b"}));
    // Line -1 is the root, and inserting there appends at the top level.
    strings.InsertLine(-1, "second");
    EXPECT_EQ(TreeShape(tree), (Shape{"top", ".  new", ".b", "second"}));
    EXPECT_EQ(strings.AddLine("\tc"), 4);
    EXPECT_EQ(TreeShape(tree), (Shape{"top", ".  new", ".b", "second", ".c"}));
    strings.ClearLines();
    EXPECT_EQ(strings.LineCount(), 0);
}

TEST(OutlineStrings, LinesWithoutANodeFail) {
    TOutlineTree tree;
    TOutlineStrings strings(tree);
    Load(strings, "top\r\n\ta\r\n");
    struct Case {
        const char* what;
        std::function<void()> step;
        int error;
    };
    // With two lines, 2 is the first index without a node, while -1 is the root, which has no
    // line. Inserting accepts -1, so there -2 is refused. The steps share one tree: the shape
    // check after each shows that a refused call changed nothing.
    const std::vector<Case> cases = {
        {"LineAt past the end", [&] { strings.LineAt(2); }, EOutlineError::IndexNotFound},
        {"LineAt of the root", [&] { strings.LineAt(-1); }, EOutlineError::InvalidIndex},
        {"LineData past the end", [&] { strings.LineData(5); }, EOutlineError::IndexNotFound},
        {"SetLineData of the root", [&] { strings.SetLineData(-1, nullptr); },
         EOutlineError::InvalidIndex},
        {"DeleteLine of the root", [&] { strings.DeleteLine(-1); }, EOutlineError::InvalidIndex},
        {"DeleteLine past the end", [&] { strings.DeleteLine(2); }, EOutlineError::IndexNotFound},
        {"InsertLine before the root", [&] { strings.InsertLine(-2, "x"); },
         EOutlineError::InvalidIndex},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.step), c.error) << c.what;
        EXPECT_EQ(TreeShape(tree), (Shape{"top", ".a"})) << c.what;
    }
}

TEST(OutlineStrings, ALoadEndsWithTheOwnersEndOfLoading) {
    TOutlineTree tree;
    TCountingOwner owner;
    TOutlineStrings strings(tree, &owner);
    Load(strings, "top\r\n");
    EXPECT_EQ(owner.finished, 1);
    // While the owner is read from a layout, its own end of loading follows.
    owner.loading = true;
    Load(strings, "top\r\n");
    EXPECT_EQ(owner.finished, 1);
    owner.loading = false;
    // The second line is two levels deeper than the first: the load throws, the owner is not told,
    // and the node read before it stays.
    EXPECT_EQ(ErrorOf([&] { Load(strings, "top\r\n\t\tdeep\r\n"); }), EOutlineError::FileLoadError);
    EXPECT_EQ(owner.finished, 1);
    EXPECT_EQ(TreeShape(tree), Shape{"top"});
}

TEST(OutlineStrings, NodesAreStoredAsAListOfLines) {
    TOutlineTree tree;
    TOutlineStrings strings(tree);
    Load(strings, "top\r\n\ta\nwith LF\r\n\t\ta1\t4 Kb\r\n\tb\r\n");
    TMemoryStream stored;
    WriteComponent(stored, strings);

    TOutlineTree copy;
    TCountingOwner owner;
    TOutlineStrings copyStrings(copy, &owner);
    // Reading starts at the stream's position, which lies behind the data after the write.
    stored.Rewind();
    ReadComponent(stored, copyStrings);
    EXPECT_EQ(TreeShape(copy), TreeShape(tree));
    EXPECT_EQ(owner.finished, 1);

    // One string per line, its tabs and an LF inside it kept.
    stored.Rewind();
    TReader reader(stored);
    EXPECT_EQ(reader.ReadName(), "Nodes");
    reader.ReadListBegin();
    EXPECT_EQ(reader.ReadString(), "top");
    EXPECT_EQ(reader.ReadString(), "\ta\nwith LF");
}

TEST(OutlineStrings, AnEmptyTreeStoresNoNodes) {
    TOutlineTree tree;
    TOutlineStrings strings(tree);
    TMemoryStream stored;
    WriteComponent(stored, strings);
    // No "Nodes" entry is written, just one zero byte. The count and character form is needed
    // because "\0" taken as a C string would be empty.
    EXPECT_EQ(stored.Bytes(), std::string(1, '\0'));
}

} // namespace
