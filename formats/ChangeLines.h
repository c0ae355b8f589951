#pragma once

#include "formats/ScanLines.h"
#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The comparison rootline-scan --changes makes, in one tree: the older
// read's, into which the newer read's directories come one at a time as a
// saved read's lines come (TSavedDirectorySink), each matched by its names
// below the top; one the older read has not becomes a node of its own. The
// newer read is never held as a tree of its own, so comparing two saved
// reads takes about the memory of opening one.
//
// Its lines: one per folder that is new, gone or of another size in the
// size mode, each the change, the size then, the size now and the path,
// apart by tabs and ending in CR LF. Sizes are bytes; the change has its
// sign ("+4096", "-512"), a new folder's size then and a gone one's size now
// are "-" (it was not there, which is not an empty folder). The path is the
// top path, a slash and the names below the top, escaped as the folder
// lines escape names. The largest change in magnitude comes first, a growth
// before a shrink of the same bytes, then in the order of the paths.
class TChangeTree : public TSavedDirectorySink {
public:
    // Takes `older`, whose top node holds the older read; from here on its
    // nodes hold the comparison's sizes instead of their own.
    TChangeTree(TOutlineTree& older, TSizeMode mode);

    void Begin(const TSavedDirectory& directory) override;
    void End(const std::array<std::int64_t, 2>& own) override;
    // The newer read's top, as its first line names it.
    const std::string& NewerTopPath() const { return newerTopPath_; }

    // After the newer read's last directory: writes the lines, leaving out
    // the changes smaller than `least` in magnitude. `write` takes the text
    // in pieces and returns false when it failed, which ends the writing;
    // the result is false then.
    bool WriteLines(const std::string& topPath, std::int64_t least,
                    const std::function<bool(std::string_view text)>& write);

private:
    // A directory of the newer read whose subdirectories may still come,
    // and how many children its node had from the older read (the first
    // ones, in name order).
    struct TOpen {
        TOutlineNode* Node;
        std::int32_t OlderChildren;
    };

    TOutlineNode* OlderChild(const TOpen& parent, std::string_view name) const;

    TOutlineTree& tree_;
    TSizeMode mode_;
    std::vector<TOpen> open_;
    std::string newerTopPath_;
    bool added_ = false;
};

// Hands a tree's directories to a sink in pre-order, as the lines of its
// saved read would come; the top's name is `topPath`.
void StreamTree(const TOutlineNode& top, const std::string& topPath, TSavedDirectorySink& sink);
