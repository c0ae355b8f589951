#pragma once

#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The lines rootline-scan writes, one directory each in pre-order: a tab per
// level below the top, the escaped name (EscapedName.h), a tab and the size,
// each line ending in CR LF. The size is the outline's size text ("4.7 Mb"),
// or with --bytes the file size, a tab and the allocated size in bytes. The
// --bytes form is also the window's saved read, and is read back here.

// One node's line, without indentation and line end.
std::string ScanLineText(const TOutlineNode& node, bool bytes);

// Writes `top` and everything below it, the top line naming `topName`.
// `write` takes the text in pieces and returns false when it failed, which
// ends the writing; the result is false then.
bool WriteScanLines(const TOutlineNode& top, const std::string& topName, bool bytes,
                    const std::function<bool(std::string_view text)>& write);

// One directory of a saved read, by size mode (smAllocatedSize, smFileSize):
// its totals as the line gives them and its own files' share, which is the
// total less its subdirectories' totals.
struct TSavedDirectory {
    std::int32_t Depth = 0; // 0 for the top
    std::string Name;
    std::array<std::int64_t, 2> Total{};
    std::array<std::int64_t, 2> Own{};
};

// A saved read that cannot be taken: its line (from 1) and what is wrong.
class ESavedReadError : public std::runtime_error {
public:
    ESavedReadError(std::int64_t line, const std::string& problem);
    // The same, naming the file it was found in.
    ESavedReadError(const std::string& fileName, const ESavedReadError& error);
    std::int64_t Line;
    std::string Problem;
};

// Reads a saved read as its bytes come, one line at a time, so that a file
// refused at line N costs what its first N lines cost. Lines end in CR LF or
// in LF alone. Raises ESavedReadError at the first line that rootline-scan
// --bytes could not have written.
class TScanLineReader {
public:
    // The next bytes of the text, in pieces of any size.
    void Take(std::string_view bytes);
    // The end of the text: its directories in their order.
    std::vector<TSavedDirectory> Finish();

private:
    void TakeLine(std::string_view line);
    std::int64_t NextLine() const { return static_cast<std::int64_t>(directories_.size()) + 1; }

    std::vector<TSavedDirectory> directories_;
    // The directories that the next line may belong to, by depth (line i + 1
    // is directories_[i]), and the names of each one's folders so far.
    std::vector<std::size_t> open_;
    std::vector<std::unordered_set<std::string>> openNames_;
    // The start of a line whose end has not come yet.
    std::string partial_;
};

// The directories of a whole saved read held in memory.
std::vector<TSavedDirectory> ReadScanLines(std::string_view text);

// Adds the directories after the first below `top` as nodes of `tree`, and
// gives every node, the top included, its sizes.
void AddSavedDirectories(TOutlineTree& tree, TOutlineNode& top,
                         const std::vector<TSavedDirectory>& directories);
