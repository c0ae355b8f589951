/*
 * Implements a node of the outline tree: its text, sizes, children, expansion, row counts and
 * index. Changes to the children or to expansion pass through AdjustVisibleBelow, which keeps the
 * row counts that VisibleNode and VisibleRowOf rely on. Indices are brought up to date on demand:
 * the owner keeps a watermark, and GetIndex has it renumber when the node lies beyond. Rarely
 * needed data sits in NodeExtras, and the bits in extras_ tell whether it counts.
 */
#include "tree/OutlineNode.h"

#include "tree/NodeExtras.h"
#include "tree/NodePool.h"
#include "tree/OutlineError.h"
#include "tree/OutlineTree.h"
#include "tree/SizeSum.h"

#include <algorithm>
#include <limits>
#include <new>
#include <ostream>
#include <vector>

// A read of a million directories holds a million nodes: a field more costs
// its room a million times.
static_assert(sizeof(void*) != 8 || sizeof(TOutlineNode) <= 80);

namespace {

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int64_t>::max();

} // namespace

TOutlineNode::~TOutlineNode() {
    // Without a mark there is no entry to take out, which spares the node the store's lock.
    if (extras_ != 0) {
        NodeExtras::Forget(this);
    }
}

void* TOutlineNode::operator new(std::size_t size) {
    return NodePool::Take(size);
}

// The size picks between the pool and the system allocator, so it must be the one given to
// operator new.
void TOutlineNode::operator delete(void* room, std::size_t size) noexcept {
    NodePool::Give(room, size);
}

// Clearing one bit leaves its old data in the entry while another bit is set; the getters test the
// bit first and so ignore it. The entry goes with the last bit.
void TOutlineNode::SetExtra(TExtra extra, bool has) {
    extras_ = static_cast<std::uint8_t>(has ? extras_ | extra : extras_ & ~extra);
    if (extras_ == 0) {
        NodeExtras::Forget(this);
    }
}

std::string_view TOutlineNode::Text() const {
    return (extras_ & HasText) != 0 ? NodeExtras::Text(this) : name_.View();
}

void* TOutlineNode::UserData() const {
    return (extras_ & HasUserData) != 0 ? NodeExtras::UserData(this) : nullptr;
}

void TOutlineNode::SetUserData(void* data) {
    if (data) {
        // Stored before the bit is set: if the store runs out of memory, the node does not claim
        // data it lacks.
        NodeExtras::SetUserData(this, data);
    }
    if (data || (extras_ & HasUserData) != 0) {
        SetExtra(HasUserData, data != nullptr);
    }
}

std::int64_t TOutlineNode::ChildrenTotal(TSizeMode mode) const {
    std::int64_t sum = 0;
    for (const TOutlineNode* child : children_) {
        AddSize(sum, child->TotalSize[mode]);
    }
    return sum;
}

// A total below the largest size is exact, so the own files' share is what
// the subdirectories leave of it; at the largest size it was kept aside.
std::int64_t TOutlineNode::OwnSize(TSizeMode mode) const {
    const std::int64_t total = TotalSize[mode];
    if (total == kLargestSize && (extras_ & HasOwnSize) != 0) {
        return NodeExtras::OwnSize(this, mode);
    }
    const std::int64_t below = ChildrenTotal(mode);
    // With a total of 100 and 70 in the subdirectories, the own files have 30. The result never
    // drops below 0.
    return total > below ? total - below : 0;
}

// The own size comes from the caller because it cannot be worked out here once the children's
// totals have changed.
void TOutlineNode::SumTotal(TSizeMode mode, std::int64_t own) {
    const std::int64_t total = SaturatingSum(own, ChildrenTotal(mode));
    TotalSize[mode] = total;
    const TSizeMode other = mode == smFileSize ? smAllocatedSize : smFileSize;
    const bool kept = (extras_ & HasOwnSize) != 0;
    if (total == kLargestSize) {
        // One bit covers both modes, so the other mode's own size must be stored too before the
        // bit is set. It is still derived from its total at this point.
        if (!kept) {
            NodeExtras::SetOwnSize(this, other, OwnSize(other));
        }
        NodeExtras::SetOwnSize(this, mode, own);
        SetExtra(HasOwnSize, true);
    } else if (kept && TotalSize[other] != kLargestSize) {
        SetExtra(HasOwnSize, false);
    }
}

TOutlineNode* TOutlineNode::ChildAt(std::int32_t position) const {
    if (position < 0 || position >= ChildCount()) {
        throw EListError();
    }
    return children_[static_cast<std::size_t>(position)];
}

std::int32_t TOutlineNode::Level() const {
    std::int32_t level = 0;
    for (const TOutlineNode* node = parent_; node; node = node->parent_) {
        ++level;
    }
    return level;
}

// position_ is a remembered guess, checked against the parent's list before use. A stale one is
// replaced by a linear search, and -1 means that the parent does not list the node. Even this
// const call may write to the node.
std::int32_t TOutlineNode::PositionInParent() const {
    if (!parent_) {
        return 0;
    }
    const auto& siblings = parent_->children_;
    if (position_ >= 0 && static_cast<std::size_t>(position_) < siblings.size() &&
        siblings[static_cast<std::size_t>(position_)] == this) {
        return position_;
    }
    const auto found = std::find(siblings.begin(), siblings.end(), this);
    position_ = found == siblings.end() ? -1 : static_cast<std::int32_t>(found - siblings.begin());
    return position_;
}

void TOutlineNode::RenumberPositionsFrom(std::size_t position) {
    for (std::size_t i = position; i < children_.size(); ++i) {
        children_[i]->position_ = static_cast<std::int32_t>(i);
    }
}

std::int32_t TOutlineNode::GetIndex() {
    // index_ can be trusted up to the watermark; a node after it is renumbered before its index is
    // read.
    if (owner_->CompareOrder(this, owner_->IndexWatermark()) == TOutlineTree::TOrder::After) {
        owner_->RenumberTo(this);
    }
    return index_;
}

std::int32_t TOutlineNode::FirstChildIndex() {
    return HasChildren() ? children_.front()->GetIndex() : -1;
}

std::int32_t TOutlineNode::LastChildIndex() {
    return HasChildren() ? children_.back()->GetIndex() : -1;
}

// The children's indices grow with their positions, so the child is found by
// halving instead of a walk over all of them.
std::int32_t TOutlineNode::NextSiblingIndex(std::int32_t childIndex) {
    std::int32_t lo = 0;
    std::int32_t hi = ChildCount() - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::int32_t index = children_[static_cast<std::size_t>(mid)]->GetIndex();
        if (index == childIndex) {
            // With children at 5, 8 and 12, asking for 8 hits the middle child and returns 12.
            // Asking for 12 returns -1, as does 9, which no child has.
            return mid + 1 < ChildCount() ? children_[static_cast<std::size_t>(mid) + 1]->GetIndex()
                                          : -1;
        }
        if (index < childIndex) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

TOutlineNode* TOutlineNode::LastDescendant() {
    TOutlineNode* node = this;
    while (node->HasChildren()) {
        node = node->children_.back();
    }
    return node;
}

std::int32_t TOutlineNode::LastDescendantIndex() {
    return LastDescendant()->GetIndex();
}

void TOutlineNode::ReplaceText(const std::string& text) {
    // A text equal to the name needs no entry: clearing the bit makes Text fall back to the name.
    const bool named = text == name_.View();
    if (!named) {
        NodeExtras::SetText(this, text);
    }
    if (!named || (extras_ & HasText) != 0) {
        SetExtra(HasText, !named);
    }
}

void TOutlineNode::SetText(const std::string& text) {
    ReplaceText(text);
    if (!parent_ || !parent_->expanded_) {
        return;
    }
    std::int32_t counter = 0;
    if (owner_->RootNode()->VisibleRowOf(this, counter)) {
        // VisibleRowOf counts from 1 and includes the root, which has no row in the view: the
        // root's first child gets 2 and is row 0.
        owner_->Host().RepaintRow(counter - 2);
    }
    owner_->Host().MeasureWidestRow();
}

bool TOutlineNode::AncestorsExpanded() const {
    for (const TOutlineNode* node = parent_; node; node = node->parent_) {
        if (!node->expanded_) {
            return false;
        }
    }
    return true;
}

void TOutlineNode::SetExpanded(bool expanded) {
    // The root is always expanded.
    if (expanded == expanded_ || (!expanded && !parent_)) {
        return;
    }
    TOutlineHost& host = owner_->Host();
    if (expanded) {
        if (!AncestorsExpanded()) {
            throw EOutlineError(EOutlineError::ParentMustBeExpanded);
        }
        // The host hears of the expansion while the node still counts as collapsed.
        host.NotifyExpanded(GetIndex());
        // Must come before the adjustment, which stops at a collapsed node and would count
        // nothing. The children are collapsed themselves, so they add one row each.
        expanded_ = true;
        AdjustVisibleBelow(ChildCount());
    } else {
        CollapseSubtree();
        host.NotifyCollapsed(GetIndex());
    }
    if (parent_ && parent_->expanded_) {
        host.MeasureWidestRow();
    }
    host.SyncRowCount();
    host.Repaint();
}

void TOutlineNode::ExpandAll() {
    if (!HasChildren()) {
        return;
    }
    // The node opens before its children, since SetExpanded refuses a node with a collapsed
    // ancestor.
    SetExpanded(true);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->ExpandAll();
    }
}

void TOutlineNode::CollapseSubtree() {
    // A collapsed node has no expanded descendant: nothing below it to visit.
    if (!expanded_) {
        return;
    }
    // Children collapse first, so that afterwards each stands for a single row. With 2 children,
    // one of them showing 3 rows, the count goes from 5 to 2 here and then to 0 below.
    for (TOutlineNode* child : children_) {
        child->CollapseSubtree();
    }
    if (!parent_) {
        return;
    }
    if (HasChildren()) {
        AdjustVisibleBelow(-ChildCount());
    }
    // Cleared last: AdjustVisibleBelow would otherwise stop at this node and leave its ancestors'
    // counts too high.
    expanded_ = false;
}

void TOutlineNode::AdjustVisibleBelow(std::int32_t delta) {
    // Stops at the first collapsed node, because rows below it are not shown and count neither for
    // it nor for its ancestors.
    for (TOutlineNode* node = this; node && node->expanded_; node = node->parent_) {
        node->visibleBelow_ += delta;
    }
}

void TOutlineNode::ReserveChildren(std::size_t count) {
    try {
        children_.reserve(count);
    } catch (const std::bad_alloc&) {
        // The children come one by one instead, and raise what they must.
    }
}

void TOutlineNode::ShrinkChildren() {
    children_.shrink_to_fit();
}

std::int32_t TOutlineNode::AppendChild(TOutlineNode* child) {
    // The one step here that can run out of room in the list comes first, before the child or any
    // count has changed.
    children_.push_back(child);
    child->parent_ = this;
    child->position_ = ChildCount() - 1;
    // The added 1 is the child's own row, on top of the rows it brings along.
    AdjustVisibleBelow(child->visibleBelow_ + 1);
    // Renumbering has to precede the return, which reads index_ directly.
    owner_->RenumberTo(child);
    if (expanded_) {
        owner_->Host().MeasureWidestRow();
    }
    return child->index_;
}

std::int32_t TOutlineNode::InsertChildBefore(std::int32_t index, TOutlineNode* child) {
    const auto at = std::find_if(children_.begin(), children_.end(),
                                 [index](const TOutlineNode* c) { return c->index_ == index; });
    if (at == children_.end()) {
        throw EOutlineError(EOutlineError::IndexNotFound);
    }
    // Kept as a number because the insertion may move the array and leave the iterator dangling.
    const auto position = static_cast<std::size_t>(at - children_.begin());
    children_.insert(at, child);
    child->parent_ = this;
    // The new child and the siblings pushed back behind it get their positions anew.
    RenumberPositionsFrom(position);
    AdjustVisibleBelow(child->visibleBelow_ + 1);
    owner_->RenumberTo(child);
    if (expanded_) {
        owner_->Host().MeasureWidestRow();
    }
    return child->index_;
}

void TOutlineNode::RemoveChild(TOutlineNode* child) {
    // A node that is not a child of this one is left alone without an error.
    const std::int32_t position = child->PositionInParent();
    if (child->parent_ != this || position < 0) {
        return;
    }
    // Every node before the child keeps its index when the child goes.
    owner_->LowerWatermark(child);
    children_.erase(children_.begin() + position);
    RenumberPositionsFrom(static_cast<std::size_t>(position));
    // The child is unlinked, not deleted; its subtree stays attached to it and is the caller's to
    // place or free.
    child->parent_ = nullptr;
    AdjustVisibleBelow(-(child->visibleBelow_ + 1));
    // A node that loses its last child collapses, which also notifies the host. The root stays
    // expanded.
    if (!HasChildren() && parent_) {
        SetExpanded(false);
    }
    if (parent_ && parent_->expanded_) {
        owner_->Host().MeasureWidestRow();
    }
}

// Finds the row in runs: a run of children without rows of their own is
// stepped over in one move, an expanded child's rows by its VisibleBelow.
TOutlineNode* TOutlineNode::VisibleNode(std::int32_t n) {
    TOutlineNode* node = this;
    for (;;) {
        // Row 0 is the node itself, and its children's rows start at 1.
        if (n == 0) {
            return node;
        }
        const std::int32_t k = node->ChildCount();
        // As many rows as children means that no child shows rows of its own, so the row number
        // gives the position directly. ChildAt checks the range here and raises EListError.
        if (k == node->visibleBelow_) {
            return node->ChildAt(n - 1);
        }
        // Past the last row (or below a collapsed node) there is nothing to find.
        if (n < 0 || n > node->visibleBelow_) {
            throw EOutlineError(EOutlineError::IndexNotFound);
        }
        std::int32_t i = 0;
        std::int32_t skipped = 0;
        TOutlineNode* descend = nullptr;
        while (i <= k - 1) {
            std::int32_t j = i;
            // Children from i up to j are collapsed and take one row each. The run ends at an
            // expanded child or at the last one, which is then measured by its own count.
            while (j < k - 1 && !node->children_[static_cast<std::size_t>(j)]->expanded_) {
                ++j;
            }
            if (j > i) {
                if (j - i >= n) {
                    return node->ChildAt(i + n - 1);
                }
                n -= j - i;
            }
            const std::int32_t s = node->children_[static_cast<std::size_t>(j)]->visibleBelow_ + 1;
            skipped += (j - i) + s;
            if (s >= n) {
                descend = node->children_[static_cast<std::size_t>(j)];
                // The child's own row becomes row 0 of the next round.
                n -= 1;
                break;
            }
            // As many rows left as children left: the rest take one row each. Take A, B with 2
            // rows below it, and C, and look for row 5: passing A leaves 4, B accounts for 3, and
            // position 1 + 4 - 3 = 2 is C.
            if (node->visibleBelow_ - skipped == k - (j + 1)) {
                return node->ChildAt(j + n - s);
            }
            n -= s;
            i = j + 1;
        }
        if (!descend) {
            throw EOutlineError(EOutlineError::IndexNotFound);
        }
        node = descend;
    }
}

TOutlineNode* TOutlineNode::FindByIndex(std::int32_t index) {
    TOutlineNode* node = this;
    for (;;) {
        if (node->GetIndex() == index) {
            return node;
        }
        std::int32_t lo = 0;
        std::int32_t hi = node->ChildCount() - 1;
        TOutlineNode* taken = nullptr;
        while (lo <= hi) {
            const std::int32_t mid = (lo + hi) / 2;
            TOutlineNode* c = node->children_[static_cast<std::size_t>(mid)];
            // The last candidate is taken unchecked. If the index is not below it, the descent
            // ends at a node without a fitting child and raises OutlineError.
            if (lo == hi) {
                taken = c;
                break;
            }
            const std::int32_t cIndex = c->GetIndex();
            if (cIndex > index) {
                hi = mid - 1;
                continue;
            }
            // The child wanted is the last one whose index is not above the target, since a
            // subtree's indices run on from its top node. For 7 among children at 2, 5 and 9, that
            // is the one at 5.
            if (cIndex < index && mid < hi &&
                node->children_[static_cast<std::size_t>(mid) + 1]->GetIndex() <= index) {
                lo = mid + 1;
                continue;
            }
            taken = c;
            break;
        }
        if (!taken) {
            throw OutlineError{};
        }
        node = taken;
    }
}

// Adds up the rows on the way from the target to this node instead of walking
// every row before it: the rows before a child are its parent's row and, for
// each earlier sibling, its own row and the rows below it.
bool TOutlineNode::VisibleRowOf(const TOutlineNode* target, std::int32_t& counter) const {
    std::int32_t before = 0;
    bool visible = true;
    const TOutlineNode* node = target;
    while (node != this) {
        const TOutlineNode* parent = node->parent_;
        // The climb ran out of parents, so the target is not below this node.
        if (!parent) {
            visible = false;
            break;
        }
        if (!parent->expanded_) {
            visible = false;
        }
        before += 1;
        const std::int32_t position = node->PositionInParent();
        for (std::int32_t i = 0; i < position; ++i) {
            before += 1 + parent->children_[static_cast<std::size_t>(i)]->visibleBelow_;
        }
        node = parent;
    }
    if (visible) {
        // For a third child whose earlier siblings have 4 and 0 rows below them, before is 1 + 5 +
        // 1 = 7 and the counter grows by 8.
        counter += before + 1;
        return true;
    }
    // When the target is not visible, the counter moves past this node and the rows it shows.
    counter += 1 + (expanded_ ? visibleBelow_ : 0);
    return false;
}

std::string TOutlineNode::NodePath() const {
    const TOutlineNode* root = owner_->RootNode();
    std::vector<const TOutlineNode*> chain;
    for (const TOutlineNode* node = this; node; node = node->parent_) {
        chain.push_back(node);
        // Stops below the root, whose name is left out of the path unless the root itself is
        // asked.
        if (!node->parent_ || node->parent_ == root) {
            break;
        }
    }
    std::string path;
    // The chain was gathered from the node upwards, so it is read backwards to put the topmost
    // name first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) {
            path += owner_->ItemSeparator;
        }
        path += (*it)->Name();
    }
    return path;
}

// Prints the stored index as it stands, since GetIndex could renumber the tree; it may be out of
// date beyond the watermark.
void PrintTo(const TOutlineNode& node, std::ostream* os) {
    *os << "node \"" << node.Name() << "\" (index " << node.StoredIndex() << ", level "
        << node.Level() << ", " << node.ChildCount() << " children"
        << (node.Expanded() ? ", expanded" : "") << ", " << node.VisibleBelow()
        << " visible below, sizes " << node.OwnSize(smAllocatedSize) << "/"
        << node.OwnSize(smFileSize) << " own, " << node.TotalSize[0] << "/" << node.TotalSize[1]
        << " total)";
}
