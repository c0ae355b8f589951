// Edits of a tree that was read: a directory read again in place, a directory
// taken out. Both keep the rest of the tree as the user left it.
#include "tree/NameOrder.h"
#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

TOutlineNode* ChildNamed(const TOutlineNode& node, std::string_view name) {
    // By halving, as children are in name order after a read; when the view
    // shows another order, halving may miss, and the children are looked through.
    std::int32_t lo = 0;
    std::int32_t hi = node.ChildCount() - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        TOutlineNode* child = node.ChildAt(mid);
        if (child->Name() == name) {
            return child;
        }
        if (NameLess(child->Name(), name)) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        if (node.ChildAt(i)->Name() == name) {
            return node.ChildAt(i);
        }
    }
    return nullptr;
}

namespace {

// A node's children in name order, whatever order the view shows them in.
std::vector<const TOutlineNode*> ChildrenByName(const TOutlineNode& node) {
    std::vector<const TOutlineNode*> children;
    children.reserve(static_cast<std::size_t>(node.ChildCount()));
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        children.push_back(node.ChildAt(i));
    }
    auto byName = [](const TOutlineNode* a, const TOutlineNode* b) {
        return NameLess(a->Name(), b->Name());
    };
    if (!std::is_sorted(children.begin(), children.end(), byName)) {
        std::sort(children.begin(), children.end(), byName);
    }
    return children;
}

// The child of that name among children in name order, by halving.
const TOutlineNode* NamedAmong(const std::vector<const TOutlineNode*>& children,
                               std::string_view name) {
    const auto found = std::lower_bound(children.begin(), children.end(), name,
                                        [](const TOutlineNode* child, std::string_view key) {
                                            return NameLess(child->Name(), key);
                                        });
    return found != children.end() && (*found)->Name() == name ? *found : nullptr;
}

} // namespace

TOutlineNode* TOutlineTree::RealParent(const TOutlineNode* node) const {
    TOutlineNode* parent = node->parent_;
    if (parent == root_) {
        return zoomParent_;
    }
    return parent;
}

std::vector<TOutlineTree::TOwnSizes> TOutlineTree::OwnSizesUp(const TOutlineNode* node) const {
    std::vector<TOwnSizes> owns;
    for (; node; node = RealParent(node)) {
        owns.push_back({node->OwnSize(smAllocatedSize), node->OwnSize(smFileSize)});
    }
    return owns;
}

void TOutlineTree::SumAncestors(TOutlineNode* node, const std::vector<TOwnSizes>& owns) {
    for (const TOwnSizes& own : owns) {
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            node->SumTotal(mode, own[mode]);
        }
        node->TextKey = -1;
        node = RealParent(node);
    }
}

// Gives the new subtree the expansion of the old one where its directories
// are there again, and the rows that follow from it; returns the node's rows
// as if it were expanded.
std::int32_t TOutlineTree::TakeExpansion(TOutlineNode* fresh, const TOutlineNode* old) {
    std::int32_t rows = 0;
    const std::vector<const TOutlineNode*> oldChildren = ChildrenByName(*old);
    for (TOutlineNode* child : fresh->children_) {
        const TOutlineNode* before = NamedAmong(oldChildren, child->Name());
        if (before && before->expanded_ && child->HasChildren()) {
            child->expanded_ = true;
            child->visibleBelow_ = TakeExpansion(child, before);
            rows += child->visibleBelow_;
        }
        rows += 1;
    }
    return rows;
}

void TOutlineTree::ReplaceSubtree(TOutlineNode* node, TOutlineNode* fresh) {
    // Own sizes follow from the totals below, so they are taken before those change.
    std::vector<TOwnSizes> owns = OwnSizesUp(node);
    owns.front() = {fresh->OwnSize(smAllocatedSize), fresh->OwnSize(smFileSize)};
    // Nothing below the node may stay in the cache, the numbering, the
    // selection or the unreadable list.
    LowerWatermark(node);
    ForgetUnreadableIn(node);
    lastAccessed_ = root_;
    for (TOutlineNode* a = selectedNode_; a; a = a->parent_) {
        if (a == node) {
            selectedNode_ = node;
            break;
        }
    }

    // The expansion is read from the old children before they go.
    const std::int32_t rows = TakeExpansion(fresh, node);
    TChildList old;
    old.swap(node->children_);
    node->children_.swap(fresh->children_);
    for (std::size_t i = 0; i < node->children_.size(); ++i) {
        node->children_[i]->parent_ = node;
        node->children_[i]->position_ = static_cast<std::int32_t>(i);
    }
    // The new nodes belong to this tree from now on.
    std::vector<TOutlineNode*> pending(node->children_.begin(), node->children_.end());
    while (!pending.empty()) {
        TOutlineNode* moved = pending.back();
        pending.pop_back();
        moved->owner_ = this;
        pending.insert(pending.end(), moved->children_.begin(), moved->children_.end());
    }
    for (TOutlineNode* child : old) {
        child->parent_ = nullptr;
        disposal_.Dispose(child);
    }

    node->FileCount = fresh->FileCount;
    node->Unreadable = fresh->Unreadable;
    for (TUnreadableDirectory directory : fresh->owner_->unreadable_) {
        if (directory.Node == fresh) {
            directory.Node = node;
        }
        unreadable_.push_back(std::move(directory));
    }
    fresh->owner_->unreadable_.clear();
    SumAncestors(node, owns);

    // The ancestors lose the rows while the node is still open, as a
    // collapse would count them; the top row stays open even without
    // children, as after a read.
    const bool open = node->expanded_ && (node->HasChildren() || node->parent_ == root_);
    const std::int32_t shown = open ? rows : 0;
    node->AdjustVisibleBelow(shown - node->visibleBelow_);
    node->expanded_ = open;
    RenumberAfterRoot();
    host_->SyncRowCount();
    host_->MeasureWidestRow();
    host_->Repaint();
}

void TOutlineTree::RemoveSubtree(TOutlineNode* node) {
    if (node == root_ || node->parent_ == root_) {
        throw EOutlineError(EOutlineError::InvalidIndex);
    }
    TOutlineNode* parent = node->parent_;
    const std::vector<TOwnSizes> owns = OwnSizesUp(parent);
    DestroyNode(node);
    SumAncestors(parent, owns);
    host_->Repaint();
}

void TOutlineTree::ReplaceOwnFiles(TOutlineNode* node, const TOutlineNode& fresh) {
    std::vector<TOwnSizes> owns = OwnSizesUp(node);
    const TOwnSizes own = {fresh.OwnSize(smAllocatedSize), fresh.OwnSize(smFileSize)};
    if (owns.front() == own && node->FileCount == fresh.FileCount) {
        return;
    }
    owns.front() = own;
    node->FileCount = fresh.FileCount;
    SumAncestors(node, owns);
    host_->Repaint();
}

void TOutlineTree::AddOwnSizes(TOutlineNode* node, const std::array<std::int64_t, 2>& add) {
    std::vector<TOwnSizes> owns = OwnSizesUp(node);
    for (std::size_t mode = 0; mode < add.size(); ++mode) {
        owns.front()[mode] = std::max<std::int64_t>(0, owns.front()[mode] + add[mode]);
    }
    SumAncestors(node, owns);
    host_->Repaint();
}

TOutlineNode* TOutlineTree::InsertChildInOrder(TOutlineNode* parent, const std::string& name) {
    if (parent->Level() > 255) {
        throw EOutlineError(EOutlineError::MaximumDepthExceeded);
    }
    const auto at = std::lower_bound(
        parent->children_.begin(), parent->children_.end(), name,
        [](const TOutlineNode* child, const std::string& n) { return NameLess(child->Name(), n); });
    auto* node = new TOutlineNode(this);
    node->name_.Assign(name);
    lastAccessed_ = root_;
    if (at == parent->children_.end()) {
        parent->AppendChild(node);
    } else {
        parent->InsertChildBefore((*at)->GetIndex(), node);
    }
    if (!host_->SyncRowCount()) {
        host_->Repaint();
    }
    return node;
}
