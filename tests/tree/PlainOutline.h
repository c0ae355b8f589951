#pragma once

// The straightforward methods the tree's faster ones must agree with: walks
// over every node or every row, and a read that inserts each subdirectory in
// its sorted place.

#include "tree/NameOrder.h"
#include "tree/OutlineNode.h"
#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/MemoryListing.h"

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

// The read as a walk that inserts every subdirectory in its sorted place when
// the platform lists it, looking for the place from the first child on.
inline void PlainScanDirectory(TOutlineTree& tree, std::int32_t index,
                               const TMemoryDirectory& directory, std::int64_t clusterSize) {
    TOutlineNode* node = tree.NodeAt(index);
    std::int64_t own[2] = {0, 0};
    for (const std::int64_t size : directory.FileSizes) {
        own[smFileSize] += size;
        own[smAllocatedSize] += RoundUpToCluster(size, clusterSize);
    }
    for (const TMemoryDirectory& sub : directory.Subdirectories) {
        node = tree.NodeAt(index);
        std::int32_t added = 0;
        if (node->HasChildren()) {
            std::int32_t i = 0;
            while (i < node->ChildCount() && NameLess(node->ChildAt(i)->Text(), sub.Name)) {
                ++i;
            }
            added = i < node->ChildCount()
                        ? tree.InsertAt(node->ChildAt(i)->GetIndex(), sub.Name)
                        : tree.AddSibling(node->ChildAt(i - 1)->GetIndex(), sub.Name);
        } else {
            added = tree.AddChildAt(index, sub.Name);
        }
        PlainScanDirectory(tree, added, sub, clusterSize);
        TOutlineNode* child = tree.NodeAt(added);
        node = tree.NodeAt(index);
        node->TotalSize[smFileSize] += child->TotalSize[smFileSize];
        node->TotalSize[smAllocatedSize] += child->TotalSize[smAllocatedSize];
    }
    node->TotalSize[smAllocatedSize] += own[smAllocatedSize];
    node->TotalSize[smFileSize] += own[smFileSize];
}
