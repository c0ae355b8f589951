#pragma once

#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"

#include <cstdint>
#include <string>

// What a row's short texts leave out, for its tooltip: the whole name, the
// Linux path, both sizes in bytes, the files and folders below it, its share
// of its parent and of the whole read, and the folders that could not be read.
std::string RowToolTipText(const TOutlineTree& tree, const TOutlineNode& node,
                           const std::string& linuxPath, TSizeMode mode);

// What is below a node, the node left out: the files count its own too.
struct TBelow {
    std::int64_t Files = 0;
    std::int64_t Folders = 0;
    std::int64_t Unreadable = 0;
};
TBelow CountBelow(const TOutlineNode& node);

// A count with its digits in groups of three: "4,923,392".
std::string GroupedDigits(std::int64_t value);
