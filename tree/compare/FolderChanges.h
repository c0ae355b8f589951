#pragma once

// A read compared with a saved read of the same folder: folders are matched
// by their names below the top rows, whatever the tops are called.

#include "tree/OutlineNode.h"
#include "tree/SizeMode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The folder of the older tree at those names below its top; none when it
// has none (also for a name that is there, but below a folder that is not).
const TOutlineNode* MatchedNode(const TOutlineNode& oldTop,
                                const std::vector<std::string>& namesBelowTop);

// One folder of either tree: its node then and now. Then is none for a new
// folder, now none for a gone one; never both.
struct TFolderPair {
    const TOutlineNode* Then = nullptr;
    const TOutlineNode* Now = nullptr;
    // 0 for the tops; the names from below the top down to the folder.
    std::int32_t Depth = 0;
    const std::vector<std::string_view>* NamesBelowTop = nullptr;
};

// The order of a folder's subfolders in the walk: those that are there now
// in the newer tree's order (the order shown), then the gone ones in the
// older tree's order; or all of them in name order, which makes the walk's
// order the order of the paths.
enum class TWalkOrder { Newer, Names };

// Visits every folder of both trees in pre-order, a folder before those
// below it. Folders below a new or a gone one are visited too, each new or
// gone. The visit returns false to leave out the folders below the one it
// was given. Children are matched by name in any order of either tree. The
// names stay good during the visit only.
void WalkBothTrees(const TOutlineNode& thenTop, const TOutlineNode& nowTop,
                   const std::function<bool(const TFolderPair& pair)>& visit,
                   TWalkOrder order = TWalkOrder::Newer);

// A folder's change in a size mode. A new folder changes by all it holds
// now, a gone one by all it held; both sizes of a folder that is not in a
// tree stand as 0.
struct TFolderChange {
    enum class TKind { Kept, New, Gone };
    TKind Kind = TKind::Kept;
    std::int64_t Then = 0;
    std::int64_t Now = 0;
    // Now - Then; totals are never negative, so it never overflows.
    std::int64_t Change = 0;
};

TFolderChange FolderChange(const TFolderPair& pair, TSizeMode mode);

// Whether two reads' top paths name the same folder: equal but for slashes
// at their ends ("/srv/www/" is "/srv/www", "/" only "/").
bool SameReadTop(std::string_view a, std::string_view b);
