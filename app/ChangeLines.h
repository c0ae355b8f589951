#pragma once

#include "tree/OutlineNode.h"
#include "tree/SizeMode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The lines rootline-scan --changes writes: one per folder that is new, gone
// or of another size in a size mode, each the change, the size then, the
// size now and the path, apart by tabs and ending in CR LF. Sizes are bytes;
// the change has its sign ("+4096", "-512"), a new folder's size then and a
// gone one's size now are "-" (it was not there, which is not an empty
// folder). The path is `topPath`, a slash and the names below the top,
// escaped as the folder lines escape names. The largest change in magnitude
// comes first, a growth before a shrink of the same bytes, then in the
// order of the paths. Changes smaller than `least` in magnitude are left
// out. Folders are matched by their names below the tops.
//
// `write` takes the text in pieces and returns false when it failed, which
// ends the writing; the result is false then.
bool WriteChangeLines(const TOutlineNode& thenTop, const TOutlineNode& nowTop,
                      const std::string& topPath, TSizeMode mode, std::int64_t least,
                      const std::function<bool(std::string_view text)>& write);
