/*
 * Loads text lines into a tree, saves trees as lines and adds single lines, checking the result
 * each time. Expected trees are written as shapes: one string per node in order, with a leading
 * dot for each level below the top. Load turns a thrown EOutlineError into a number beside the
 * shape, so a failed load is also judged by what it left in the tree. One more test feeds the
 * output of the rootline-scan program through the same loader.
 */
#include "platform/Stream.h"
#include "support/TreeShape.h"
#include "tests/tree/TempTree.h"
#include "tree/view/Lines.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Shape = std::vector<std::string>;

std::string Repeat(char c, std::size_t count) {
    return std::string(count, c);
}

// "n0000", "n0001" ...
Shape NumberedShape(int count) {
    Shape shape;
    for (int i = 0; i < count; ++i) {
        // 10000 + i has five digits for any i below 10000, so the zeros stay in place once the
        // first digit becomes 'n': 7 gives "10007" and then "n0007".
        std::string name = std::to_string(10000 + i);
        name[0] = 'n';
        shape.push_back(name);
    }
    return shape;
}

// The same as lines ended by CR LF, enough of them to fill several blocks.
std::string NumberedLines(int count) {
    // Each line takes 7 bytes. 585 of them fill 4095 bytes, so with blocks of 4096 the 586th has
    // its 'n' in the first block and the rest in the second.
    std::string text;
    for (const std::string& name : NumberedShape(count)) {
        text += name;
        text += "\r\n";
    }
    return text;
}

// Loads the text; the error number is 0 when the load succeeded.
struct TLoadResult {
    Shape shape;
    int error = 0;
};

// Only EOutlineError is caught; any other exception reaches the test. The shape is taken after the
// catch, so it holds the nodes added before an error.
TLoadResult Load(TOutlineTree& tree, const std::string& text) {
    TMemoryStream stream(text);
    TLoadResult result;
    try {
        LoadLines(tree, stream);
    } catch (const EOutlineError& error) {
        result.error = error.ErrorNumber();
    }
    result.shape = TreeShape(tree);
    return result;
}

std::string Save(TOutlineTree& tree) {
    TMemoryStream stream;
    SaveLines(tree, stream);
    return stream.Bytes();
}

TEST(Lines, LoadReadsTheLineForm) {
    // One level deeper per line, past the 256 levels the tree allows.
    std::string deep;
    Shape deepShape;
    for (std::size_t level = 0; level < 260; ++level) {
        deep += Repeat('\t', level) + "d\r\n";
        if (level < 256) {
            deepShape.push_back(Repeat('.', level) + "d");
        }
    }
    // A CR at the last byte of a block: its LF opens the next block.
    const std::string crAtBlockEnd = "A\r\n" + Repeat('a', 4092) + "\r\nB\r\n";
    struct Case {
        const char* what;
        std::string text;
        Shape shape;
        int error;
    };
    // A failing case still lists the nodes read before the bad line. A first line with one blank
    // counts as top-level, and a later line without any then fails. A text over 255 characters is
    // cut without an error, while 5000 bytes without a CR raise LineTooLong. In the last case the
    // 26 is byte 4004, so it ends the line inside the first block and that error does not arise.
    const std::vector<Case> cases = {
        {"two children between top-level nodes",
         "A\r\n\tB\r\n\tC\r\nD\r\n",
         {"A", ".B", ".C", "D"},
         0},
        {"no final line break", "A\r\n\tB", {"A", ".B"}, 0},
        {"CR alone ends lines", "A\r\tB\rC", {"A", ".B", "C"}, 0},
        {"a lone LF is text", "A\nB\r\n\tC\n", {"A\nB", ".C\n"}, 0},
        {"spaces and tabs each count a level",
         "A\r\n B\r\n \tC\r\n\t D\r\n",
         {"A", ".B", "..C", "..D"},
         0},
        {"climbing several levels", "A\r\n\tB\r\n\t\tC\r\nD\r\n", {"A", ".B", "..C", "D"}, 0},
        {"a tab inside a text is text", "A\t312 Kb\r\n", {"A\t312 Kb"}, 0},
        {"an empty line is a node", "A\r\n\r\nB\r\n", {"A", "", "B"}, 0},
        {"nothing", "", {}, 0},
        {"26 ends the data", "A\r\n\x1A\tjunk\r\n", {"A"}, 0},
        {"26 ends a line and the data",
         "AB\x1A"
         "C\r\nD\r\n",
         {"AB"},
         0},
        {"first line one level in is top-level", " A\r\n B\r\n", {"A", "B"}, 0},
        {"first line two levels in", "  A\r\n", {}, EOutlineError::FileLoadError},
        {"back above a first line indented once",
         " A\r\nB\r\nC\r\n",
         {"A"},
         EOutlineError::FileLoadError},
        {"two levels deeper",
         "A\r\n\tB\r\n\t\t\tC\r\nD\r\n",
         {"A", ".B"},
         EOutlineError::FileLoadError},
        {"300 characters keep 255", Repeat('x', 300) + "\r\nB\r\n", {Repeat('x', 255), "B"}, 0},
        {"5000 bytes without CR", "A\r\n" + Repeat('x', 5000), {"A"}, EOutlineError::LineTooLong},
        {"a line across the block boundary", NumberedLines(1000), NumberedShape(1000), 0},
        {"CR LF split by the block boundary", crAtBlockEnd, {"A", Repeat('a', 255), "B"}, 0},
        {"deeper than the tree allows", deep, deepShape, EOutlineError::MaximumDepthExceeded},
        {"a 26 after the last CR of a full block",
         "A\r\n" + Repeat('x', 4000) + "\x1A" + Repeat('y', 200),
         {"A", Repeat('x', 255)},
         0},
    };
    for (const Case& c : cases) {
        TOutlineTree tree;
        const TLoadResult result = Load(tree, c.text);
        EXPECT_EQ(result.shape, c.shape) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(BrokenInvariant(tree), "") << c.what;
    }
}

TEST(Lines, LoadReplacesTheTreeAndNamesTheNodes) {
    TOutlineTree tree;
    tree.AddChildAt(0, "old");
    Load(tree, "A\r\n\t" + Repeat('n', 300) + "\r\n");
    ASSERT_EQ(tree.NodeCount(), 2);
    TOutlineNode* child = tree.NodeAt(2);
    EXPECT_EQ(child->Name(), child->Text());
    EXPECT_EQ(child->Text().size(), 255u);
    EXPECT_FALSE(tree.NodeAt(1)->Expanded());
    // Loaded nodes start collapsed, so the root sees A but not its child.
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 1);
    EXPECT_EQ(child->TextKey, -1);
}

TEST(Lines, SaveWritesTabsTextAndCrLf) {
    TOutlineTree tree;
    const std::string text = "A\r\n\tB\r\n\tC\r\nD\r\n";
    Load(tree, text);
    EXPECT_EQ(Save(tree), text);
    // Loading what was saved gives the same tree again.
    Load(tree, "A\r\n\tB\r\n\t\tC\n\r\n\tD\t4 Kb\r\nE");
    // The LF after C and the tab inside D belong to the texts and come back unchanged; E had no
    // line break and gets one when saved.
    const std::string saved = Save(tree);
    EXPECT_EQ(saved, "A\r\n\tB\r\n\t\tC\n\r\n\tD\t4 Kb\r\nE\r\n");
    TOutlineTree again;
    Load(again, saved);
    EXPECT_EQ(TreeShape(again), TreeShape(tree));
}

TEST(Lines, SaveKeepsEveryNodeOnOneLineAtItsLevel) {
    TOutlineTree tree;
    const std::int32_t top = tree.AddChildAt(0, "top");
    tree.AddChildAt(top, "cr\rinside");
    tree.AddChildAt(top, "  lead");
    // The literal is split because a hex escape takes in all hex digits that follow it, and the d
    // and a of "data" are such digits.
    tree.AddChildAt(top, "end\x1A"
                         "data");
    tree.AddChildAt(top, "lf\nand\ttab");
    // U+FFFD in UTF-8. It replaces what the loader would take as structure: a CR or a 26, which
    // end a line, and each blank at the start of a text, which would add a level. An LF or a tab
    // further inside is kept.
    const std::string mark = "\xEF\xBF\xBD";
    EXPECT_EQ(Save(tree), "top\r\n\tcr" + mark + "inside\r\n\t" + mark + mark + "lead\r\n\tend" +
                              mark + "data\r\n\tlf\nand\ttab\r\n");
    TOutlineTree again;
    Load(again, Save(tree));
    EXPECT_EQ(TreeShape(again).size(), 5u);
    EXPECT_EQ(again.NodeAt(1)->ChildCount(), 4);
}

// A stream that fails after a number of bytes.
class TFailingStream : public TStream {
public:
    TFailingStream(std::string bytes, std::size_t failAt)
        : bytes_(std::move(bytes)), failAt_(failAt) {}
    // Hands out the bytes up to failAt_ and throws on the call after that, so the reader gets the
    // good bytes first. At the end of bytes_ it returns 0.
    std::size_t Read(char* buffer, std::size_t count) override {
        if (position_ >= failAt_) {
            throw EStreamError("Read error");
        }
        const std::size_t got = std::min({count, bytes_.size() - position_, failAt_ - position_});
        bytes_.copy(buffer, got, position_);
        position_ += got;
        return got;
    }
    // Drops the data and only counts it; reaching failAt_ exactly still succeeds, one byte more
    // throws.
    void Write(const char*, std::size_t count) override {
        position_ += count;
        if (position_ > failAt_) {
            throw EStreamError("Disk full");
        }
    }

private:
    std::string bytes_;
    std::size_t failAt_;
    std::size_t position_ = 0;
};

TEST(Lines, StreamErrorsPassThroughAndCloseTheBulkChange) {
    TOutlineTree tree;
    // 600 lines make 4200 bytes, so the failure comes after 4096, when 585 whole lines have been
    // delivered.
    TFailingStream reading(NumberedLines(600), 4096);
    EXPECT_THROW(LoadLines(tree, reading), EStreamError);
    EXPECT_GT(tree.NodeCount(), 400);
    EXPECT_EQ(BrokenInvariant(tree), "");

    TFailingStream writing("", 10);
    EXPECT_THROW(SaveLines(tree, writing), EStreamError);
}

TEST(Lines, AddLineClimbsByItsBlanks) {
    // The last node, C, is at level 3.
    const std::string start = "A\r\n\tB\r\n\t\tC\r\n";
    struct Case {
        std::string line;
        std::string added; // its place in the shape; empty when the add fails
        int error;
    };
    // Tabs and spaces count alike. Three blanks put X under C, four give the same place, and five
    // are refused.
    const std::vector<Case> cases = {
        {"X", "X", 0},         {" X", ".X", 0},      {"  X", "..X", 0},
        {"\t \tX", "...X", 0}, {"    X", "...X", 0}, {"     X", "", EOutlineError::FileLoadError},
    };
    for (const Case& c : cases) {
        TOutlineTree tree;
        Load(tree, start);
        // A refused line must leave the shape as it was: the throw skips the push_back, so only
        // the old nodes are expected.
        Shape expected = TreeShape(tree);
        try {
            EXPECT_EQ(AddLine(tree, c.line), 3) << c.line;
            expected.push_back(c.added);
        } catch (const EOutlineError& error) {
            EXPECT_EQ(error.ErrorNumber(), c.error) << c.line;
        }
        EXPECT_EQ(TreeShape(tree), expected) << c.line;
    }
}

TEST(Lines, AddLineOnAnEmptyTree) {
    TOutlineTree tree;
    EXPECT_EQ(AddLine(tree, "top"), 0);
    TOutlineTree indented;
    EXPECT_EQ(AddLine(indented, " top"), 0);
    TOutlineTree tooDeep;
    EXPECT_THROW(AddLine(tooDeep, "  top"), EOutlineError);
    EXPECT_EQ(tooDeep.NodeCount(), 0);
    EXPECT_EQ(TreeShape(tree), Shape{"top"});
}

} // namespace

namespace {

// The lines rootline-scan writes for a directory, without --bytes.
std::string ScanOutput(const std::string& directory) {
    // The path goes to the shell in single quotes, so it must not contain one itself.
    const std::string command =
        std::string(ROOTLINE_BINARY_DIR) + "/rootline-scan --cluster 4096 '" + directory + "'";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // An ASSERT needs a function returning void, so the code below has to cope with a null pipe.
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0);
    return output;
}

// Each line of a shape up to its size text.
Shape Names(const Shape& shape) {
    // The cut is at the last tab: "..b\t4.9 Kb" gives "..b". A line without a tab stays whole.
    Shape names;
    for (const std::string& line : shape) {
        names.push_back(line.substr(0, line.rfind('\t')));
    }
    return names;
}

TEST(Lines, RootlineScanOutputLoadsBackAsTheTree) {
    TTempTree disk;
    for (const char* directory :
         {"a", "a/b", "a/b/deep", "a/c", "  lead", "tab\tand\nnewline", "z"}) {
        disk.Directory(directory);
    }
    disk.File("a/b/f", 5000);
    const std::string output = ScanOutput(disk.Root());
    TOutlineTree tree;
    const TLoadResult result = Load(tree, output);
    ASSERT_EQ(result.error, 0);
    ASSERT_FALSE(result.shape.empty());
    const std::string top = Names(result.shape).front();
    // The scan writes leading spaces, a tab and an LF in a name as escapes, which keeps them from
    // being read as levels or as the tab before the size.
    EXPECT_EQ(Names(result.shape), (Shape{top, ".\\x20\\x20lead", ".a", "..b", "...deep", "..c",
                                          ".tab\\x09and\\x0anewline", ".z"}));
    // 5000 / 1024 = 4.88, shown with one decimal.
    EXPECT_EQ(result.shape[3], "..b\t4.9 Kb");
}

} // namespace
