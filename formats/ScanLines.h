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

// Takes the directories of a saved read in pre-order, as their lines are
// checked: each one before its subdirectories, ended after them.
class TSavedDirectorySink {
public:
    virtual ~TSavedDirectorySink() = default;
    // The next directory; its own sizes are not known yet and stand as its totals.
    virtual void Begin(const TSavedDirectory& directory) = 0;
    // The last begun directory not ended yet has all its subdirectories:
    // its own sizes.
    virtual void End(const std::array<std::int64_t, 2>& own) = 0;
};

// Reads a saved read as its bytes come, one line at a time, so that a file
// refused at line N costs what its first N lines cost, and hands each
// directory to the sink as its line is taken. Lines end in CR LF or in LF
// alone. Raises ESavedReadError at the first line that rootline-scan --bytes
// could not have written.
class TScanLineReader {
public:
    explicit TScanLineReader(TSavedDirectorySink& sink) : sink_(sink) {}
    // The next bytes of the text, in pieces of any size.
    void Take(std::string_view bytes);
    // The end of the text.
    void Finish();

private:
    // One directory whose subdirectories may still come.
    struct TOpenDirectory {
        std::int64_t Line = 0;
        std::array<std::int64_t, 2> Total{};
        std::array<std::int64_t, 2> Own{};
        std::unordered_set<std::string> Names;
    };

    void TakeLine(std::string_view line);
    void CloseTo(std::size_t depth);

    TSavedDirectorySink& sink_;
    std::int64_t lines_ = 0;
    // By depth: the directories that the next line may belong to.
    std::vector<TOpenDirectory> open_;
    // The start of a line whose end has not come yet.
    std::string partial_;
};

// Keeps the directories of a saved read in a list.
class TSavedDirectoryList : public TSavedDirectorySink {
public:
    void Begin(const TSavedDirectory& directory) override;
    void End(const std::array<std::int64_t, 2>& own) override;
    std::vector<TSavedDirectory> Directories;

private:
    std::vector<std::size_t> open_;
};

// The directories of a whole saved read held in memory.
std::vector<TSavedDirectory> ReadScanLines(std::string_view text);

// Adds the directories after the first below `top` as nodes of `tree`, and
// gives every node, the top included, its sizes.
void AddSavedDirectories(TOutlineTree& tree, TOutlineNode& top,
                         const std::vector<TSavedDirectory>& directories);

// The top row's name for the path a saved read's first line gives: its last
// name ("/srv/www" shows "www"), short as a drive's "c:"; "/" stays.
std::string SavedTopRowName(const std::string& path);

// Builds a saved read's directories straight into the nodes of a tree as
// they come, without keeping the lines: its top node, named by
// SavedTopRowName, becomes the only child of the tree's root. Every
// directory's subdirectories end in name order, as a read builds them.
class TSavedTreeBuilder : public TSavedDirectorySink {
public:
    // `tree` holds nothing but its root.
    explicit TSavedTreeBuilder(TOutlineTree& tree) : tree_(tree) {}
    void Begin(const TSavedDirectory& directory) override;
    void End(const std::array<std::int64_t, 2>& own) override;
    // After the reader's Finish: puts the children that came out of name
    // order in it.
    void Finish();
    // The path the first line gives.
    const std::string& TopPath() const { return topPath_; }

private:
    TOutlineTree& tree_;
    std::string topPath_;
    std::vector<TOutlineNode*> open_;
    bool outOfOrder_ = false;
};

// A whole saved read held in memory, into a tree that holds nothing but its
// root; the top's path as the first line gives it.
std::string ReadScanLinesInto(std::string_view text, TOutlineTree& tree);
