/*
 * Rebuilds a tree from an export's flat, pre-order folder list, in which End alone carries the
 * nesting. The first folder only fills the caller's top node; a stack of index and node pairs then
 * grows the rest below it without recursion, so depth costs no call stack here. Siblings are
 * sorted before they are appended, which fixes their order in the tree whatever order the stack is
 * worked off in.
 */
#include "formats/NcduExport.h"
#include "tree/NameOrder.h"
#include "tree/SizeMode.h"

#include <algorithm>
#include <utility>

void AddExportFolders(TOutlineTree& tree, TOutlineNode& top, const TNcduExport& exported,
                      const std::function<void(TOutlineNode& node)>& unreadable) {
    const std::vector<TExportFolder>& folders = exported.Folders;
    const auto fill = [&](std::uint32_t index, TOutlineNode& node) {
        const TExportFolder& folder = folders[index];
        for (const TSizeMode mode : {smAllocatedSize, smFileSize})
            node.TotalSize[mode] = folder.Total[mode];
        node.FileCount = folder.FileCount;
        if (folder.Unreadable) {
            node.Unreadable = true;
            unreadable(node);
        }
    };
    // Index 0 is read unchecked, so the list must hold at least the top folder.
    fill(0, top);
    // Each folder's children, in name order, then theirs.
    std::vector<std::pair<std::uint32_t, TOutlineNode*>> pending{{0, &top}};
    std::vector<std::uint32_t> children;
    while (!pending.empty()) {
        const auto [index, node] = pending.back();
        pending.pop_back();
        children.clear();
        // A child's End is the index of its next sibling. With Ends 4, 3, 3, 4 the children of
        // folder 0 are 1 and 3; folder 2 is left for folder 1.
        for (std::uint32_t child = index + 1; child < folders[index].End;
             child = folders[child].End)
            children.push_back(child);
        std::sort(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
            return NameLess(folders[a].Name, folders[b].Name);
        });
        node->ReserveChildren(children.size());
        for (const std::uint32_t child : children) {
            TOutlineNode* added = tree.AppendNewChild(node, folders[child].Name);
            fill(child, *added);
            pending.push_back({child, added});
        }
    }
}
