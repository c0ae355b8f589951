/*
 * Checks the text form in which a read directory tree is saved: a line for each folder, indented
 * by tabs, with its name, total file size and total allocated size. Trees are built from
 * directories held in memory, saved, and loaded again either through a list of records or straight
 * into outline nodes. Saving the loaded tree once more and comparing the texts shows whether
 * anything was lost. The last tests feed the reader text in small pieces and damaged text, which
 * has to be refused with the right line and reason.
 */
#include "formats/ScanLines.h"
#include "support/TreeShape.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The top's name comes from the caller, so a save can carry a full path where the node has a short
// name. A failed write is reported without ending the test, as a fatal check cannot be used in a
// function that returns a value.
std::string Saved(const TOutlineTree& tree, const std::string& topName) {
    std::string text;
    EXPECT_TRUE(WriteScanLines(*tree.TopNode(), topName, true, [&](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

// A read of a tree held in memory, with names that must be escaped.
struct ReadTree {
    // With clusters of 4096, big takes 4096 + 8192 for its own files and 4096 for inner, 16384 in
    // all. The top adds one cluster for its 100 bytes and one for the 7-byte file: 24576.
    ReadTree() {
        const TMemoryDirectory top{
            .Name = "top",
            .FileSizes = {100},
            .Subdirectories = {{.Name = "big",
                                .FileSizes = {3000, 5000},
                                .Subdirectories = {{.Name = "inner", .FileSizes = {1}}}},
                               {.Name = " spaced\ttab\\", .FileSizes = {7}},
                               {.Name = "empty"}}};
        TMemoryListing listing(top);
        TDirectoryRead read(Tree);
        EXPECT_EQ(read.ReadListings(listing, "top", 4096), 0);
    }
    TOutlineTree Tree;
};

TEST(ScanLines, SavedReadComesBackAsTheSameTree) {
    ReadTree read;
    const std::string text = Saved(read.Tree, "/srv/data");
    // Subfolders come in name order, not in the order listed above: the leading space sorts first.
    // That space is escaped as well as the tab and the backslash, since a bare tab would read as
    // the end of a field.
    EXPECT_EQ(text, "/srv/data\t8108\t24576\r\n"
                    "\t\\x20spaced\\x09tab\\x5c\t7\t4096\r\n"
                    "\tbig\t8001\t16384\r\n"
                    "\t\tinner\t1\t4096\r\n"
                    "\tempty\t0\t0\r\n");

    const std::vector<TSavedDirectory> directories = ReadScanLines(text);
    ASSERT_EQ(directories.size(), 5u);
    EXPECT_EQ(directories[1].Name, " spaced\ttab\\");
    EXPECT_EQ(directories[2].Depth, 1);
    EXPECT_EQ(directories[3].Depth, 2);
    // Own sizes are what the subdirectories leave of the total.
    EXPECT_EQ(directories[0].Own[smFileSize], 100);
    // Only direct children are taken off: 24576 - 4096 - 16384 - 0 = 4096. The line of inner is
    // already within the total of big, so taking it off here too would count it twice.
    EXPECT_EQ(directories[0].Own[smAllocatedSize], 4096);
    EXPECT_EQ(directories[2].Own[smFileSize], 8000);

    TOutlineTree loaded;
    TDirectoryRead show(loaded);
    ASSERT_EQ(
        show.ShowTree(directories[0].Name,
                      [&](TOutlineNode& top) { AddSavedDirectories(loaded, top, directories); }),
        0);
    EXPECT_EQ(BrokenInvariant(loaded), "");
    EXPECT_EQ(Saved(loaded, directories[0].Name), text);
    // Child 1 is big in both trees, as the name with the leading space comes first.
    const TOutlineNode* big = loaded.TopNode()->ChildAt(1);
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        EXPECT_EQ(big->OwnSize(mode), read.Tree.TopNode()->ChildAt(1)->OwnSize(mode));
        EXPECT_EQ(big->TotalSize[mode], read.Tree.TopNode()->ChildAt(1)->TotalSize[mode]);
    }
    EXPECT_TRUE(loaded.TopNode()->Expanded());
}

// Three folders of 4 Eb: the read's total stops at the largest size, so the
// folders below the top hold more than it, and the save still comes back.
TEST(ScanLines, ASavedReadWhoseTotalStoppedAtTheLargestSizeComesBack) {
    // 2^62 is a multiple of the 512-byte cluster, so the allocated size of each folder is the same
    // number. Two of them already make 2^63, one more than a signed 64-bit size can hold.
    constexpr std::int64_t kFourExabytes = std::int64_t{1} << 62;
    const TMemoryDirectory top{.Name = "top",
                               .FileSizes = {1},
                               .Subdirectories = {{.Name = "a", .FileSizes = {kFourExabytes}},
                                                  {.Name = "b", .FileSizes = {kFourExabytes}},
                                                  {.Name = "c", .FileSizes = {kFourExabytes}}}};
    TOutlineTree tree;
    TDirectoryRead read(tree);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 512), 0);
    const std::string text = Saved(tree, "top");
    ASSERT_EQ(text.substr(0, text.find('\r')), "top\t9223372036854775807\t9223372036854775807");

    const std::vector<TSavedDirectory> directories = ReadScanLines(text);
    ASSERT_EQ(directories.size(), 4u);
    // The total less the children would be negative, so the own sizes load as 0. The byte of the
    // top's own file is lost, yet the second save below still gives the same text.
    EXPECT_EQ(directories[0].Own[smFileSize], 0);
    EXPECT_EQ(directories[0].Own[smAllocatedSize], 0);
    TOutlineTree loaded;
    TDirectoryRead show(loaded);
    ASSERT_EQ(
        show.ShowTree("top",
                      [&](TOutlineNode& node) { AddSavedDirectories(loaded, node, directories); }),
        0);
    EXPECT_EQ(Saved(loaded, "top"), text);
}

// Lines become nodes as they come; a save of the view's order by size comes
// back in the name order a read builds.
TEST(ScanLines, ASavedReadReadStraightIntoNodesIsTheTreeThatWasSaved) {
    ReadTree read;
    read.Tree.OrderChildren(TChildOrder::Size, smFileSize);
    const std::string text = Saved(read.Tree, "/srv/data");
    // The second line of the save must be big with its 8001 bytes; otherwise the size order was
    // never in the text and the test would prove nothing about sorting on load.
    ASSERT_EQ(text.substr(text.find("\r\n") + 2, 5), "\tbig\t");

    TOutlineTree loaded;
    // The full path is handed back to the caller, while the top node gets only its last name.
    EXPECT_EQ(ReadScanLinesInto(text, loaded), "/srv/data");
    EXPECT_EQ(loaded.TopNode()->Name(), "data");
    EXPECT_EQ(BrokenInvariant(loaded), "");
    // The original still stands in size order and has to be put back in name order before the two
    // saves can be equal.
    read.Tree.OrderChildren(TChildOrder::Name, smFileSize);
    EXPECT_EQ(Saved(loaded, "/srv/data"), Saved(read.Tree, "/srv/data"));
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        EXPECT_EQ(loaded.TopNode()->OwnSize(mode), read.Tree.TopNode()->OwnSize(mode));
    }
}

// Both line ends may be mixed in one text. The top's size is the largest that is accepted; one
// more is refused among the damaged saves below.
TEST(ScanLines, LinesMayEndInLineFeeds) {
    const std::vector<TSavedDirectory> directories =
        ReadScanLines("top\t9223372036854775807\t0\n\ta\t5\t0\r\n\tb\t7\t0\n");
    ASSERT_EQ(directories.size(), 3u);
    EXPECT_EQ(directories[0].Total[smFileSize], 9223372036854775807);
    EXPECT_EQ(directories[2].Name, "b");
}

// A file is read in blocks that end anywhere, also inside a line end.
TEST(ScanLines, TheSameLinesInPiecesOfAnySize) {
    ReadTree read;
    const std::string text = Saved(read.Tree, "/srv/data");
    // Pieces of one byte part every CR from its LF and cut through each escape and number. The
    // last piece may be shorter, as substr stops at the end of the text.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        TSavedDirectoryList list;
        TScanLineReader reader(list);
        for (std::size_t at = 0; at < text.size(); at += piece)
            reader.Take(std::string_view(text).substr(at, piece));
        // Only this call tells the reader that no more text follows, which it must know to tell a
        // complete last line from one cut short.
        reader.Finish();
        const std::vector<TSavedDirectory>& directories = list.Directories;
        ASSERT_EQ(directories.size(), 5u) << piece;
        EXPECT_EQ(directories[1].Name, " spaced\ttab\\") << piece;
        EXPECT_EQ(directories[3].Total[smAllocatedSize], 4096) << piece;
    }
}

TEST(ScanLines, DamagedSavesAreRefusedAtTheirLine) {
    const std::string deep = [] {
        std::string text = "top\t0\t0\n";
        for (int depth = 1; depth <= 256; ++depth)
            text += std::string(std::size_t(depth), '\t') + "d\t0\t0\n";
        return text;
    }();
    const struct {
        const char* What;
        std::string Text;
        // Counted from 1, also for the empty file. For sizes that do not add up it is the line
        // that exceeds the total, and the message names the parent's line.
        std::int64_t Line;
        // A part of the message only, so the wording around it may change.
        const char* Problem;
    } cases[] = {
        {"empty file", "", 1, "empty"},
        {"size texts, not bytes", "top\t1.8 Mb\r\n", 1, "apart by tabs"},
        {"one size only", "top\t12\n", 1, "apart by tabs"},
        {"a fourth field", "top\t1\t2\t3\n", 1, "apart by tabs"},
        {"indented first line", "\ttop\t1\t1\n", 1, "first line"},
        {"second top", "top\t2\t2\n\ta\t1\t1\nother\t1\t1\n", 3, "second folder"},
        {"two levels down", "top\t2\t2\n\ta\t1\t1\n\t\t\tb\t1\t1\n", 3, "more than one level"},
        {"blank line", "top\t2\t2\n\n\ta\t1\t1\n", 2, "empty line"},
        {"not a number", "top\t2\t2\n\ta\t1x\t1\n", 2, "file size"},
        {"negative", "top\t2\t-2\n", 1, "allocated size"},
        {"beyond 64 bits", "top\t9223372036854775808\t0\n", 1, "file size"},
        {"broken escape", "top\t2\t2\n\ta\\x4\t1\t1\n", 2, "escape"},
        {"bare control byte", "top\t2\t2\n\ta\rb\t1\t1\n", 2, "escape"},
        {"no name", "top\t2\t2\n\t\t1\t1\n", 2, "apart by tabs"},
        {"slash in a name", "top\t2\t2\n\ta/b\t1\t1\n", 2, "name"},
        {"children hold more", "top\t5\t9\n\ta\t3\t4\n\tb\t3\t4\n", 3,
         "below line 1 hold more than its file size"},
        {"deeper ones hold more", "top\t9\t9\n\ta\t3\t9\n\t\tb\t1\t10\n", 3,
         "below line 2 hold more than its allocated size"},
        {"deeper than the outline", deep, 257, "256 levels"},
        {"cut in the middle of a number", "top\t9\t9\r\n\ta\t3\t4", 2,
         "the file ends in the middle of a line"},
        {"cut after the CR", "top\t9\t9\r", 1, "the file ends in the middle of a line"},
        {"a byte-order mark", "\xef\xbb\xbftop\t2\t2\r\n", 1, "byte-order mark"},
        {"NUL in a name", "top\t2\t2\n\ta\\x00b\t1\t1\n", 2, "name"},
        {"NUL in the top's path", "/srv\\x00\t2\t2\n", 1, "name"},
        {"a dot", "top\t2\t2\n\t.\t1\t1\n", 2, "name"},
        {"two dots", "top\t2\t2\n\t..\t1\t1\n", 2, "name"},
        {"two folders of one name", "top\t2\t2\n\ta\t1\t1\n\t\tx\t0\t0\n\ta\t1\t1\n", 4,
         "a second folder of this name below line 1"},
        {"a line longer than any written",
         "top\t2\t2\n\t" + std::string(std::size_t(1) << 17, 'n') + "\t1\t1\n", 2,
         "longer than any line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            ReadScanLines(c.Text);
            // Reached only if the damaged text was accepted without an exception.
            ADD_FAILURE() << "taken";
        } catch (const ESavedReadError& error) {
            EXPECT_EQ(error.Line, c.Line);
            EXPECT_THAT(error.Problem, testing::HasSubstr(c.Problem));
            EXPECT_THAT(error.what(), testing::StartsWith("line " + std::to_string(c.Line) + ": "));
        }
        // The same refusal when the lines become nodes as they come.
        TOutlineTree tree;
        try {
            ReadScanLinesInto(c.Text, tree);
            ADD_FAILURE() << "taken into a tree";
        } catch (const ESavedReadError& error) {
            EXPECT_EQ(error.Line, c.Line);
            EXPECT_THAT(error.Problem, testing::HasSubstr(c.Problem));
        }
    }
}

} // namespace
