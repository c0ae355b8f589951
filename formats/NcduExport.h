#pragma once

#include "platform/Stream.h"
#include "tree/OutlineTree.h"
#include "tree/read/TreeBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ncdu's JSON export, as ncdu -o, gdu -o and rootline-scan --ncdu write it:
// [1, minor, {metadata}, directory], a directory being [info, entry...] with
// subdirectories as nested arrays and files as bare info objects. Names are
// the file system's bytes, only control characters, '"' and '\' escaped, so
// it is read as bytes, not as strict JSON.
//
// What is kept of an export is what a read keeps: one folder per directory
// with the sums of its files. A file's size is its "asize", its allocated
// size its "dsize"; a file with several links ("hlnkc" or "nlink" above 1,
// with "ino") occupies its allocated size once per ("dev", "ino"). The
// directories' own sizes are left out, as a read leaves them out. A
// directory with "read_error" is marked unreadable. Excluded entries (other
// file systems, patterns, kernel file systems) are left out, as a read
// leaves out what lies on other file systems: nothing of them was counted.

// A folder of an export, in pre-order; its subtree runs to End.
struct TExportFolder {
    std::string Name;
    // By size mode (smAllocatedSize, smFileSize), everything below included.
    std::array<std::int64_t, 2> Total{};
    std::uint32_t FileCount = 0;
    std::uint32_t End = 0;
    bool Unreadable = false;
};

struct TNcduExport {
    // The top directory's name: the path it was read at.
    std::string TopPath;
    std::vector<TExportFolder> Folders;
};

// An export that cannot be taken: where (the byte from 0 of the unpacked
// text, and its line from 1) and what is wrong.
class ENcduExportError : public std::runtime_error {
public:
    ENcduExportError(std::int64_t offset, std::int64_t line, const std::string& problem);
    // The same, naming the file it was found in.
    ENcduExportError(const std::string& fileName, const ENcduExportError& error);
    std::int64_t Offset;
    std::int64_t Line;
    std::string Problem;
};

// Whether text that starts so is an export: '[', then the major version 1.
bool LooksLikeNcduExport(std::string_view start);

// The hard links met so far, by device and inode. Exports read as parts of
// one tree share one, so that a link is counted once across them.
class TExportLinks {
public:
    TExportLinks();
    ~TExportLinks();
    TExportLinks(const TExportLinks&) = delete;
    TExportLinks& operator=(const TExportLinks&) = delete;
    // True the first time a link is met.
    bool FirstSight(std::uint64_t device, std::uint64_t inode);

private:
    struct TSet;
    std::unique_ptr<TSet> set_;
};

// Reads a whole export from `input`. `keepGoing` is called every few hundred
// kilobytes with the counts so far; when it returns false the reading stops
// and the result is empty. Raises ENcduExportError for anything the format
// does not allow, and passes the stream's own errors through.
std::optional<TNcduExport>
ReadNcduExport(TStream& input, const std::function<bool(const TReadProgress&)>& keepGoing,
               TExportLinks* links = nullptr);

// Adds the folders after the first below `top`, each folder's subfolders in
// name order as a read gives them, and gives every node its sizes. The
// unreadable folders are handed to `unreadable`.
void AddExportFolders(TOutlineTree& tree, TOutlineNode& top, const TNcduExport& exported,
                      const std::function<void(TOutlineNode& node)>& unreadable);
