#pragma once

// The straightforward methods the tree's faster ones must agree with: walks
// over every node or every row.

#include "tree/OutlineNode.h"

#include <cstdint>
#include <vector>

// Every node below the root in pre-order (position i has index i + 1).
inline void PlainPreorder(TOutlineNode* node, std::vector<TOutlineNode*>& out) {
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        out.push_back(node->ChildAt(i));
        PlainPreorder(node->ChildAt(i), out);
    }
}

inline std::vector<TOutlineNode*> PlainPreorder(TOutlineNode* root) {
    std::vector<TOutlineNode*> out;
    PlainPreorder(root, out);
    return out;
}

// The rows below a node: children of expanded nodes, in pre-order.
inline void PlainRows(TOutlineNode* node, std::vector<TOutlineNode*>& out) {
    if (!node->Expanded()) {
        return;
    }
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        out.push_back(node->ChildAt(i));
        PlainRows(node->ChildAt(i), out);
    }
}

// The row count as a walk over every visible node: counter up by one per
// node, stopping at the target.
inline bool PlainVisibleRowOf(const TOutlineNode* node, const TOutlineNode* target,
                              std::int32_t& counter) {
    ++counter;
    if (node == target) {
        return true;
    }
    if (!node->Expanded()) {
        return false;
    }
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        if (PlainVisibleRowOf(node->ChildAt(i), target, counter)) {
            return true;
        }
    }
    return false;
}

inline std::int32_t PlainVisibleBelow(const TOutlineNode* node) {
    if (!node->Expanded()) {
        return 0;
    }
    std::int32_t rows = 0;
    for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
        rows += 1 + PlainVisibleBelow(node->ChildAt(i));
    }
    return rows;
}
