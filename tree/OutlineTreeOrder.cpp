// The order of every directory's children: the name order a read builds, or
// largest first in a size mode. Orders are the view's: only the positions
// change, and with them the indices.
#include "tree/NameOrder.h"
#include "tree/OutlineTree.h"

#include <algorithm>
#include <vector>

namespace {

// The keys are taken once per child: a change key looks the child up in
// another tree.
bool ChildrenInChangeOrder(TChildList& children, const TChangeKey& key) {
    std::vector<std::pair<std::int64_t, TOutlineNode*>> keyed;
    keyed.reserve(children.size());
    for (TOutlineNode* child : children) {
        keyed.emplace_back(key(*child), child);
    }
    auto before = [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return NameLess(a.second->Name(), b.second->Name());
    };
    if (std::is_sorted(keyed.begin(), keyed.end(), before)) {
        return true;
    }
    std::sort(keyed.begin(), keyed.end(), before);
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        children[i] = keyed[i].second;
    }
    return false;
}

bool ChildrenInOrder(TChildList& children, TChildOrder order, TSizeMode mode,
                     const TChangeKey& changeKey) {
    if (order == TChildOrder::Change) {
        if (changeKey) {
            return ChildrenInChangeOrder(children, changeKey);
        }
        order = TChildOrder::Name;
    }
    auto before = [order, mode](const TOutlineNode* a, const TOutlineNode* b) {
        return ComesBefore(*a, *b, order, mode);
    };
    if (std::is_sorted(children.begin(), children.end(), before)) {
        return true;
    }
    std::sort(children.begin(), children.end(), before);
    return false;
}

} // namespace

bool ComesBefore(const TOutlineNode& a, const TOutlineNode& b, TChildOrder order, TSizeMode mode) {
    if (order == TChildOrder::Size && a.TotalSize[mode] != b.TotalSize[mode]) {
        return a.TotalSize[mode] > b.TotalSize[mode];
    }
    return NameLess(a.Name(), b.Name());
}

void TOutlineTree::OrderChildren(TChildOrder order, TSizeMode mode, const TChangeKey& changeKey) {
    TOutlineNode* top = ReadNode();
    if (!top) {
        return;
    }
    bool moved = false;
    std::vector<TOutlineNode*> pending{top};
    while (!pending.empty()) {
        TOutlineNode* node = pending.back();
        pending.pop_back();
        if (node->children_.size() > 1 &&
            !ChildrenInOrder(node->children_, order, mode, changeKey)) {
            moved = true;
            for (std::size_t i = 0; i < node->children_.size(); ++i) {
                // A zoomed-in top row stands in the root's list too, at its own place.
                if (node->children_[i]->parent_ == node) {
                    node->children_[i]->position_ = static_cast<std::int32_t>(i);
                }
            }
        }
        pending.insert(pending.end(), node->children_.begin(), node->children_.end());
    }
    if (!moved) {
        return;
    }
    Renumbered();
    host_->SyncRowCount();
    host_->Repaint();
}
