#pragma once

// What a comparison of two trees must find, worked out apart from it: every
// folder of each tree by its names below the top, with its totals.

#include "tests/tree/PlainOutline.h"
#include "tree/OutlineTree.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using TPathSizes = std::map<std::vector<std::string>, std::array<std::int64_t, 2>>;

inline std::vector<std::string> PathBelowTop(const TOutlineNode* node) {
    std::vector<std::string> names;
    for (; node->Level() > 1; node = node->Parent()) {
        names.insert(names.begin(), std::string(node->Name()));
    }
    return names;
}

inline TPathSizes PathSizesOf(TOutlineTree& tree) {
    TPathSizes sizes;
    for (TOutlineNode* node : PlainPreorder(tree.RootNode())) {
        sizes[PathBelowTop(node)] = {node->TotalSize[0], node->TotalSize[1]};
    }
    return sizes;
}

// A folder of either tree: its totals then and now in a size mode, none
// where it is not.
struct TExpectedChange {
    bool Then = false;
    bool Now = false;
    std::int64_t ThenSize = 0;
    std::int64_t NowSize = 0;
    bool operator==(const TExpectedChange&) const = default;
};

inline std::map<std::vector<std::string>, TExpectedChange>
ExpectedChanges(const TPathSizes& then, const TPathSizes& now, int mode) {
    std::map<std::vector<std::string>, TExpectedChange> changes;
    for (const auto& [path, sizes] : then) {
        changes[path].Then = true;
        changes[path].ThenSize = sizes[static_cast<std::size_t>(mode)];
    }
    for (const auto& [path, sizes] : now) {
        changes[path].Now = true;
        changes[path].NowSize = sizes[static_cast<std::size_t>(mode)];
    }
    return changes;
}
