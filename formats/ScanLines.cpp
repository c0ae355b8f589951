/*
 * Writes an outline tree as tab-indented lines, and reads the form with byte counts back under
 * strict checks. Writing walks the nodes in pre-order and hands buffered text to a callback.
 * Reading cuts the bytes into lines, parses each one and checks it against a stack of open
 * directories before the sink gets its Begin; the matching End follows once a later line, or the
 * reader's Finish, shows that nothing more lies below. The sinks keep stacks of their own in step
 * with these calls, so Begin and End must stay strictly nested.
 */
#include "formats/ScanLines.h"

#include "formats/EscapedName.h"
#include "tree/NameOrder.h"
#include "tree/SizeText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace {

// The deepest level of the tree is 256, the top's level being 1.
constexpr std::int32_t kDeepestDepth = 255;

// More than rootline-scan writes: 255 tabs and a name of 255 bytes, each one
// escaped, or a top path of PATH_MAX bytes escaped, and two sizes.
constexpr std::size_t kLongestLine = std::size_t{1} << 16;

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

std::string LineText(const std::string& name, const TOutlineNode& node, bool bytes) {
    if (bytes) {
        return EscapedName(name) + "\t" + std::to_string(node.TotalSize[smFileSize]) + "\t" +
               std::to_string(node.TotalSize[smAllocatedSize]);
    }
    // The label of a collapsed row; only its name part is escaped.
    const std::string label = NodeLabelText(name, node.TotalSize[smFileSize]);
    // Splits at the last tab, so that a tab inside the name stays in the part that gets escaped.
    const std::size_t tab = label.rfind('\t');
    return EscapedName(label.substr(0, tab)) + label.substr(tab);
}

// Buffers the lines and hands them on in large pieces.
class TLineWriter {
public:
    TLineWriter(bool bytes, const std::function<bool(std::string_view)>& write)
        : bytes_(bytes), write_(write) {}

    // Appends the node's line, then recurses into its children. A failed write clears ok_, which
    // ends the loop at every level of the recursion.
    void Tree(const TOutlineNode& node, const std::string& name, std::int32_t depth) {
        buffer_.append(static_cast<std::size_t>(depth), '\t');
        buffer_ += LineText(name, node, bytes_);
        buffer_ += "\r\n";
        if (buffer_.size() > (1 << 16)) {
            Flush();
        }
        for (std::int32_t i = 0; i < node.ChildCount() && ok_; ++i) {
            const TOutlineNode& child = *node.ChildAt(i);
            // A comparison's row of a folder that is not there.
            if (child.Gone()) {
                continue;
            }
            Tree(child, std::string(child.Name()), depth + 1);
        }
    }
    bool Finish() {
        Flush();
        return ok_;
    }

private:
    void Flush() {
        if (ok_ && !buffer_.empty()) {
            ok_ = write_(buffer_);
        }
        // Cleared after a failure too: the text still to come is dropped, and write_ is not called
        // again.
        buffer_.clear();
    }

    bool bytes_;
    // A reference, so the caller's function must outlive the writer.
    const std::function<bool(std::string_view)>& write_;
    std::string buffer_;
    bool ok_ = true;
};

// Takes decimal digits up to 9223372036854775807; empty text, a sign, trailing bytes or an
// overflow give nullopt. from_chars refuses a plus by itself but accepts a minus, so "-0" would
// pass as 0 without the test for it.
std::optional<std::int64_t> ByteCount(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '-' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Parses one line without its line end. Two tabs, "src", a tab, "4700", a tab and "8192" give
// depth 2, the name "src", file size 4700 and allocated size 8192. What depends on other lines is
// left to TakeLine.
TSavedDirectory DirectoryOf(std::string_view line, std::int64_t number) {
    TSavedDirectory directory;
    // A line of nothing but tabs finds npos, which min turns into the line's length; up to 255
    // tabs are then refused as an empty line.
    const std::size_t depth = std::min(line.find_first_not_of('\t'), line.size());
    if (depth > static_cast<std::size_t>(kDeepestDepth)) {
        throw ESavedReadError(number, "deeper than the 256 levels that the outline holds");
    }
    directory.Depth = static_cast<std::int32_t>(depth);
    line.remove_prefix(depth);
    if (line.empty()) {
        throw ESavedReadError(number, "an empty line");
    }
    const std::size_t first = line.find('\t');
    // Without a first tab this is npos as well, so one test below covers both missing tabs.
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos) {
        throw ESavedReadError(number,
                              "not a name, a file size and an allocated size apart by tabs, "
                              "as rootline-scan --bytes writes them");
    }
    const std::optional<std::string> name = UnescapedName(line.substr(0, first));
    if (!name) {
        throw ESavedReadError(number, "the name holds a byte that would stand escaped, or a "
                                      "backslash that starts no \\x escape");
    }
    // The top's name is a whole path and may hold slashes; below it a name is a single path
    // component.
    if (name->empty() || name->find('\0') != std::string::npos ||
        (depth > 0 && (name->find('/') != std::string::npos || *name == "." || *name == ".."))) {
        throw ESavedReadError(number, "no folder's name");
    }
    directory.Name = *name;
    const std::optional<std::int64_t> file = ByteCount(line.substr(first + 1, second - first - 1));
    const std::optional<std::int64_t> allocated = ByteCount(line.substr(second + 1));
    if (!file || !allocated) {
        throw ESavedReadError(number, std::string(file ? "the allocated size" : "the file size") +
                                          " is not a number of bytes");
    }
    directory.Total[smFileSize] = *file;
    directory.Total[smAllocatedSize] = *allocated;
    directory.Own = directory.Total;
    return directory;
}

} // namespace

std::string ScanLineText(const TOutlineNode& node, bool bytes) {
    return LineText(std::string(node.Name()), node, bytes);
}

bool WriteScanLines(const TOutlineNode& top, const std::string& topName, bool bytes,
                    const std::function<bool(std::string_view text)>& write) {
    TLineWriter writer(bytes, write);
    writer.Tree(top, topName, 0);
    return writer.Finish();
}

// Line and Problem are kept apart from the message, so that the constructor below can word it anew
// around the file's name.
ESavedReadError::ESavedReadError(std::int64_t line, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem), Line(line),
      Problem(problem) {}

ESavedReadError::ESavedReadError(const std::string& fileName, const ESavedReadError& error)
    : std::runtime_error("The saved read " + fileName + " cannot be opened: line " +
                         std::to_string(error.Line) + ": " + error.Problem + "."),
      Line(error.Line), Problem(error.Problem) {}

// A line that lies whole within `bytes` is taken in place, without a copy; only one cut by the end
// of a piece is gathered in partial_. The pieces "ab" and "c\n" reach TakeLine as "abc".
void TScanLineReader::Take(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Tested before anything is appended, so partial_ stays within 65536 bytes even when no
        // line end ever comes. A CR counts towards the limit.
        if (partial_.size() + piece.size() > kLongestLine) {
            throw ESavedReadError(lines_ + 1, "longer than any line rootline-scan writes");
        }
        if (end == std::string_view::npos) {
            partial_ += piece;
            return;
        }
        if (partial_.empty()) {
            TakeLine(piece);
        } else {
            partial_ += piece;
            TakeLine(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

// The last line needs its LF as well, since a number without one may have been cut short. Only
// after this call has the sink got the End of every directory, the top's last.
void TScanLineReader::Finish() {
    if (!partial_.empty()) {
        throw ESavedReadError(lines_ + 1, "the file ends in the middle of a line");
    }
    if (lines_ == 0) {
        throw ESavedReadError(1, "the file is empty");
    }
    CloseTo(0);
}

// Ends the deepest directory first, when its Own is final because no child can follow. With depths
// 0 to 3 open, a line at depth 2 ends depth 3, then depth 2, and leaves its parent at depth 1 on
// top of the stack.
void TScanLineReader::CloseTo(std::size_t depth) {
    while (open_.size() > depth) {
        sink_.End(open_.back().Own);
        open_.pop_back();
    }
}

void TScanLineReader::TakeLine(std::string_view line) {
    const std::int64_t number = lines_ + 1;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (number == 1 && line.starts_with(kByteOrderMark)) {
        throw ESavedReadError(number, "a byte-order mark, which rootline-scan never writes");
    }
    TSavedDirectory directory = DirectoryOf(line, number);
    const auto depth = static_cast<std::size_t>(directory.Depth);
    if (number == 1 && depth != 0) {
        throw ESavedReadError(number, "indented: the first line names the folder that was read");
    }
    if (number > 1 && depth == 0) {
        throw ESavedReadError(number, "a second folder without indentation: only the first "
                                      "line names the folder that was read");
    }
    // After a line at depth 2 three directories are open, so the next line may stand at depth 1, 2
    // or 3; depth 4 would have no parent.
    if (depth > open_.size()) {
        throw ESavedReadError(number, "indented more than one level below the line before");
    }
    CloseTo(depth);
    if (!open_.empty()) {
        TOpenDirectory& parent = open_.back();
        if (!parent.Names.insert(directory.Name).second) {
            throw ESavedReadError(number, "a second folder of this name below line " +
                                              std::to_string(parent.Line));
        }
        // Own starts as the total and each direct child's total is taken off. A parent of 100 with
        // children of 60 and 30 is left with 40, then 10; a further child of 20 would make it -10
        // and is refused. Neither operand is negative, so the subtraction cannot overflow.
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            parent.Own[mode] -= directory.Total[mode];
            // A total at the largest size is where the read's sum stopped:
            // what lies below may hold more, and nothing is left for its own.
            if (parent.Own[mode] < 0 &&
                parent.Total[mode] == std::numeric_limits<std::int64_t>::max()) {
                parent.Own[mode] = 0;
            }
            if (parent.Own[mode] < 0) {
                throw ESavedReadError(number,
                                      "the folders below line " + std::to_string(parent.Line) +
                                          " hold more than its " +
                                          (mode == smFileSize ? "file size" : "allocated size"));
            }
        }
    }
    // Moves on only when the line has passed every check, so an error raised in Take or Finish can
    // number its line as lines_ + 1.
    lines_ = number;
    open_.push_back({number, directory.Total, directory.Total, {}});
    sink_.Begin(directory);
}

void TSavedDirectoryList::Begin(const TSavedDirectory& directory) {
    // An index rather than a pointer, because Directories may move its elements as it grows.
    open_.push_back(Directories.size());
    Directories.push_back(directory);
}

void TSavedDirectoryList::End(const std::array<std::int64_t, 2>& own) {
    Directories[open_.back()].Own = own;
    open_.pop_back();
}

std::vector<TSavedDirectory> ReadScanLines(std::string_view text) {
    TSavedDirectoryList list;
    TScanLineReader reader(list);
    reader.Take(text);
    reader.Finish();
    // A member of a local is not moved on return by itself; without std::move the list would be
    // copied.
    return std::move(list.Directories);
}

// Needs the order ReadScanLines gives: pre-order, with only the first entry at depth 0. Cutting
// `open` to the entry's depth leaves its parent last; a jump of two levels would fill the gap with
// null pointers.
void AddSavedDirectories(TOutlineTree& tree, TOutlineNode& top,
                         const std::vector<TSavedDirectory>& directories) {
    std::vector<TOutlineNode*> open;
    for (const TSavedDirectory& directory : directories) {
        open.resize(static_cast<std::size_t>(directory.Depth));
        TOutlineNode* node = open.empty() ? &top : tree.AppendNewChild(open.back(), directory.Name);
        // The own sizes follow from these totals.
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            node->TotalSize[mode] = directory.Total[mode];
        }
        open.push_back(node);
    }
}

// A path that ends in a slash stays whole, as its last name would be empty.
std::string SavedTopRowName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

void TSavedTreeBuilder::Begin(const TSavedDirectory& directory) {
    TOutlineNode* node = nullptr;
    if (directory.Depth == 0) {
        topPath_ = directory.Name;
        node = tree_.AppendNewChild(tree_.RootNode(), SavedTopRowName(directory.Name));
    } else {
        TOutlineNode* parent = open_[static_cast<std::size_t>(directory.Depth) - 1];
        // Comparing with the last child is enough: if each name sorts after the one before it, the
        // whole list is in order. "a", "c", "b" sets the flag at "b".
        if (parent->HasChildren() &&
            !NameLess(parent->ChildAt(parent->ChildCount() - 1)->Name(), directory.Name)) {
            outOfOrder_ = true;
        }
        node = tree_.AppendNewChild(parent, directory.Name);
    }
    // The own sizes follow from these totals.
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        node->TotalSize[mode] = directory.Total[mode];
    }
    open_.push_back(node);
}

void TSavedTreeBuilder::End(const std::array<std::int64_t, 2>& /*own*/) {
    // Once a directory ends no child can be added to it, so its list has its final length here.
    open_.back()->ShrinkChildren();
    open_.pop_back();
}

// One pass over the whole tree at the end, skipped when every name came in order.
void TSavedTreeBuilder::Finish() {
    if (outOfOrder_) {
        tree_.OrderChildren(TChildOrder::Name, smFileSize);
    }
}

std::string ReadScanLinesInto(std::string_view text, TOutlineTree& tree) {
    TSavedTreeBuilder builder(tree);
    TScanLineReader reader(builder);
    reader.Take(text);
    reader.Finish();
    builder.Finish();
    return builder.TopPath();
}
