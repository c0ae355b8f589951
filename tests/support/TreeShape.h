#pragma once

// Checks of a whole tree that need nothing but its public face, for tests and
// for the fuzz target: the shape as text, and every invariant the tree keeps.

#include "tree/OutlineTree.h"

#include <cstdint>
#include <string>
#include <vector>

// The nodes below the root in pre-order, each as one dot per level below the
// top followed by its text: {"A", ".B", ".C", "D"}.
inline std::vector<std::string> TreeShape(TOutlineTree& tree) {
    std::vector<std::string> shape;
    std::vector<std::pair<TOutlineNode*, std::int32_t>> path{{tree.RootNode(), 0}};
    while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next == node->ChildCount()) {
            path.pop_back();
            continue;
        }
        TOutlineNode* child = node->ChildAt(next++);
        shape.push_back(std::string(path.size() - 1, '.') + std::string(child->Text()));
        path.emplace_back(child, 0);
    }
    return shape;
}

// The first broken invariant, or an empty text when the tree is sound:
// parent links, expansion only below expanded nodes, the visible counts,
// the pre-order indices, the node count, and no bulk change left open.
inline std::string BrokenInvariant(TOutlineTree& tree) {
    TOutlineNode* root = tree.RootNode();
    if (tree.Updating() || tree.UpdateDepth() != 0) {
        return "a bulk change is still open";
    }
    if (root->Parent() || !root->Expanded()) {
        return "the root has a parent or is collapsed";
    }
    std::int32_t index = 0;
    // Visible rows below each node on the path, summed on the way back up.
    struct TStep {
        TOutlineNode* node;
        std::int32_t next;
        std::int32_t rows;
    };
    std::vector<TStep> path{{root, 0, 0}};
    while (!path.empty()) {
        TStep& step = path.back();
        TOutlineNode* node = step.node;
        if (step.next == node->ChildCount()) {
            const std::int32_t rows = node->Expanded() ? step.rows : 0;
            if (node->VisibleBelow() != rows) {
                return "wrong VisibleBelow at " + std::string(node->Text());
            }
            path.pop_back();
            if (!path.empty() && path.back().node->Expanded()) {
                path.back().rows += 1 + rows;
            }
            continue;
        }
        TOutlineNode* child = node->ChildAt(step.next++);
        if (child->Parent() != node) {
            return "wrong parent at " + std::string(child->Text());
        }
        if (child->Expanded() && !node->Expanded()) {
            return "expanded below a collapsed node at " + std::string(child->Text());
        }
        if (child->GetIndex() != ++index) {
            return "wrong index at " + std::string(child->Text());
        }
        path.push_back({child, 0, 0});
    }
    if (tree.NodeCount() != index) {
        return "wrong NodeCount";
    }
    return {};
}
