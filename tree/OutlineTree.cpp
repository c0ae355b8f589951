#include "tree/OutlineTree.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

TOutlineHost& SilentHost() {
    static TOutlineHost host;
    return host;
}

// The next node in pre-order, or none after the last.
TOutlineNode* PreorderNext(TOutlineNode* node) {
    if (node->HasChildren()) {
        return node->ChildAt(0);
    }
    while (TOutlineNode* parent = node->Parent()) {
        const std::int32_t next = node->PositionInParent() + 1;
        if (next < parent->ChildCount()) {
            return parent->ChildAt(next);
        }
        node = parent;
    }
    return nullptr;
}

// The ancestor of a node at a lower level.
const TOutlineNode* AncestorAt(const TOutlineNode* node, std::int32_t from, std::int32_t to) {
    for (; from > to; --from) {
        node = node->Parent();
    }
    return node;
}

// Keeps RemovingRoot set while the root is destroyed, also when a step raises.
class TRemovingRootScope {
public:
    TRemovingRootScope(bool& flag, bool active) : flag_(flag), active_(active) {
        if (active_) {
            flag_ = true;
        }
    }
    ~TRemovingRootScope() {
        if (active_) {
            flag_ = false;
        }
    }

private:
    bool& flag_;
    bool active_;
};

} // namespace

TOutlineTree::TOutlineTree(TOutlineHost* host) : host_(host ? host : &SilentHost()) {
    CreateRoot();
}

TOutlineTree::~TOutlineTree() {
    // Waiting for the disposal would take as long: the nodes go here.
    for (TOutlineNode* node : DetachNodes()) {
        if (node) {
            TNodeDisposal::FreeSubtree(node);
        }
    }
}

TOutlineNode* TOutlineTree::TopNode() const {
    return root_->HasChildren() ? root_->ChildAt(0) : nullptr;
}

TOutlineNode* TOutlineTree::ReadNode() const {
    TOutlineNode* node = zoomParent_ ? zoomParent_ : TopNode();
    while (node && zoomParent_ && node->Parent()) {
        node = node->Parent();
    }
    return node;
}

std::vector<std::string> TOutlineTree::NamesBelowRead(const TOutlineNode& node) const {
    std::vector<std::string> names;
    // While zoomed in the top row hangs from the root, and the chain above it
    // goes on from the zoom parent to the read directory, whose parent is none.
    for (const TOutlineNode* n = &node; n && n != root_;) {
        const TOutlineNode* parent = n->Parent();
        if (parent == root_ && zoomParent_) {
            parent = zoomParent_;
        } else if (parent == root_ || !parent) {
            break;
        }
        names.emplace_back(n->Name());
        n = parent;
    }
    std::reverse(names.begin(), names.end());
    return names;
}

void TOutlineTree::CreateRoot() {
    root_ = new TOutlineNode(this);
    root_->expanded_ = true;
    root_->index_ = 0;
    selectedNode_ = root_;
    watermark_ = root_;
    lastAccessed_ = root_;
    updating_ = false;
    updateDepth_ = 0;
    host_->SyncRowCount();
}

TOutlineNode* TOutlineTree::Lookup(std::int32_t index, EOutlineError::Number failure) {
    if (index == lastAccessed_->GetIndex()) {
        return lastAccessed_;
    }
    try {
        return root_->FindByIndex(index);
    } catch (const OutlineError&) {
        throw EOutlineError(failure);
    }
}

TOutlineNode* TOutlineTree::NodeAt(std::int32_t index) {
    TOutlineNode* node = Lookup(index, EOutlineError::IndexNotFound);
    if (node == root_) {
        throw EOutlineError(EOutlineError::InvalidIndex);
    }
    return node;
}

std::int32_t TOutlineTree::AddSibling(std::int32_t index, const std::string& text, void* data) {
    if (index < 0) {
        throw EOutlineError(EOutlineError::InvalidIndex);
    }
    if (index == 0) {
        return AddChildAt(0, text, data);
    }
    const std::int32_t added = AttachNode(index, text, data, TAttachMode::Sibling);
    if (added != 0) {
        SetLastAccessed(index);
    }
    return added;
}

std::int32_t TOutlineTree::AddChildAt(std::int32_t index, const std::string& text, void* data) {
    if (index < 0) {
        throw EOutlineError(EOutlineError::InvalidIndex);
    }
    const std::int32_t added = AttachNode(index, text, data, TAttachMode::Child);
    if (added != 0) {
        SetLastAccessed(index);
    }
    return added;
}

std::int32_t TOutlineTree::InsertAt(std::int32_t index, const std::string& text, void* data) {
    if (index < 0) {
        throw EOutlineError(EOutlineError::InvalidIndex);
    }
    if (index == 0) {
        return AddChildAt(0, text, data);
    }
    const std::int32_t added = AttachNode(index, text, data, TAttachMode::Insert);
    if (added != 0) {
        SetLastAccessed(index);
    }
    return added;
}

std::int32_t TOutlineTree::AttachNode(std::int32_t index, const std::string& text, void* data,
                                      TAttachMode mode) {
    auto* node = new TOutlineNode(this);
    node->name_.Assign(text);
    try {
        node->SetUserData(data);
        TOutlineNode* reference = Lookup(index, EOutlineError::IndexNotFound);
        std::int32_t added = 0;
        if (mode == TAttachMode::Sibling) {
            reference = reference->parent_;
            if (!reference) {
                throw EOutlineError(EOutlineError::InvalidIndex);
            }
            mode = TAttachMode::Child;
        }
        if (mode == TAttachMode::Insert) {
            added = reference->parent_->InsertChildBefore(reference->GetIndex(), node);
        } else {
            if (reference->Level() > 255) {
                throw EOutlineError(EOutlineError::MaximumDepthExceeded);
            }
            added = reference->AppendChild(node);
        }
        if (!host_->SyncRowCount()) {
            host_->Repaint();
        }
        return added;
    } catch (const std::exception& error) {
        if (node->parent_) {
            DestroyNode(node);
        } else {
            delete node;
        }
        host_->ShowError(error);
        return 0;
    }
}

TOutlineNode* TOutlineTree::AppendNewChild(TOutlineNode* parent, const std::string& text) {
    if (parent->Level() > 255) {
        throw EOutlineError(EOutlineError::MaximumDepthExceeded);
    }
    auto node = std::make_unique<TOutlineNode>(this);
    node->name_.Assign(text);
    parent->AppendChild(node.get());
    return node.release();
}

void TOutlineTree::DeleteAt(std::int32_t index) {
    if (index <= 0) {
        throw EOutlineError(EOutlineError::InvalidIndex);
    }
    TOutlineNode* node = nullptr;
    try {
        node = root_->FindByIndex(index);
    } catch (const OutlineError&) {
        throw EOutlineError(EOutlineError::IndexNotFound);
    }
    DestroyNode(node);
}

void TOutlineTree::SetLastAccessed(std::int32_t index) {
    if (index < 0) {
        throw EOutlineError(EOutlineError::InvalidCurrentItem);
    }
    if (index == lastAccessed_->GetIndex()) {
        return;
    }
    try {
        lastAccessed_ = root_->FindByIndex(index);
    } catch (const OutlineError&) {
        throw EOutlineError(EOutlineError::IndexNotFound);
    }
}

std::int32_t TOutlineTree::NodeCount() {
    return root_->LastDescendantIndex();
}

void TOutlineTree::DestroySubtree(TOutlineNode* node) {
    for (TOutlineNode* child : node->children_) {
        // Without a parent the child does not unlink itself from the list being emptied.
        child->parent_ = nullptr;
        DestroyNode(child);
    }
    node->children_.release();
}

void TOutlineTree::DestroyNode(TOutlineNode* node) {
    const TRemovingRootScope removing(removingRoot_, node == root_);
    TOutlineNode* parent = node->parent_;
    std::int32_t rememberedIndex = 0;
    if (parent) {
        ForgetUnreadableIn(node);
        rememberedIndex = lastAccessed_->GetIndex();
        // Keep the watermark and the cache out of the subtree that is going.
        LowerWatermark(node);
        lastAccessed_ = root_;
    }
    DestroySubtree(node);
    if (selectedNode_ == node) {
        selectedNode_ = node == root_ ? nullptr : root_;
    }
    if (parent) {
        // The top row's node is also listed by its real parent while zoomed in.
        if (parent == root_ && zoomParent_) {
            auto& real = zoomParent_->children_;
            const auto at = std::find(real.begin(), real.end(), node);
            if (at != real.end()) {
                const auto position = static_cast<std::size_t>(at - real.begin());
                real.erase(at);
                zoomParent_->RenumberPositionsFrom(position);
            }
        }
        const bool wasLast = parent->children_.back() == node;
        parent->RemoveChild(node);
        if (!parent->HasChildren()) {
            if (parent != root_) {
                host_->ShowNodeRow(*parent);
            }
        } else if (wasLast) {
            host_->ShowNodeRow(*parent->children_.back());
        }
        RenumberAfterRoot();
        try {
            lastAccessed_ = root_->FindByIndex(rememberedIndex);
        } catch (const OutlineError&) {
            lastAccessed_ = root_;
        }
        if (selectedNode_ == root_ && node != root_) {
            host_->SelectFromCurrentRow();
        }
        host_->SyncRowCount();
    }
    delete node;
}

void TOutlineTree::ClearTree() {
    // A tree of a million directories takes tenths of a second to free, so
    // its nodes are freed on the disposal's thread.
    for (TOutlineNode* node : DetachNodes()) {
        disposal_.Dispose(node);
    }
    CreateRoot();
}

void TOutlineTree::ClearTreeAtOnce() {
    for (TOutlineNode* node : DetachNodes()) {
        if (node) {
            TNodeDisposal::FreeSubtree(node);
        }
    }
    CreateRoot();
}

void TOutlineTree::TakeTreeOf(TOutlineTree& other) {
    std::vector<TUnreadableDirectory> unreadable = std::move(other.unreadable_);
    TOutlineNode* taken = other.DetachNodes()[0];
    for (TOutlineNode* node : DetachNodes()) {
        disposal_.Dispose(node);
    }
    root_ = taken;
    for (TOutlineNode* node = root_; node; node = PreorderNext(node)) {
        node->owner_ = this;
    }
    unreadable_ = std::move(unreadable);
    selectedNode_ = watermark_ = lastAccessed_ = root_;
    updating_ = false;
    updateDepth_ = 0;
    RenumberAfterRoot();
    host_->SyncRowCount();
    host_->MeasureWidestRow();
    host_->Repaint();
}

void TOutlineTree::DisposeTreeOf(TOutlineTree& other) {
    for (TOutlineNode* node : other.DetachNodes()) {
        disposal_.Dispose(node);
    }
}

TOutlineTree::TDetached TOutlineTree::DetachNodes() {
    TDetached detached{};
    if (zoomParent_) {
        // The nodes above the top row hang from the directory that was read,
        // which no longer has a parent; the top row's node is still listed by
        // its real parent, so it leaves the root's list to be freed once.
        TOutlineNode* readTop = zoomParent_;
        while (readTop->parent_) {
            readTop = readTop->parent_;
        }
        if (TOutlineNode* top = TopNode()) {
            top->parent_ = zoomParent_;
        }
        root_->children_.clear();
        zoomParent_ = nullptr;
        detached[1] = readTop;
    }
    detached[0] = root_;
    unreadable_.clear();
    root_ = watermark_ = lastAccessed_ = selectedNode_ = nullptr;
    return detached;
}

void TOutlineTree::NoteUnreadable(TUnreadableDirectory directory) {
    unreadable_.push_back(std::move(directory));
}

void TOutlineTree::ForgetUnreadableIn(const TOutlineNode* node) {
    const auto inside = [node](const TUnreadableDirectory& directory) {
        for (const TOutlineNode* n = directory.Node; n; n = n->parent_) {
            if (n == node) {
                return true;
            }
        }
        return false;
    };
    unreadable_.erase(std::remove_if(unreadable_.begin(), unreadable_.end(), inside),
                      unreadable_.end());
}

void TOutlineTree::BeginTreeUpdate() {
    if (updateDepth_ == 0) {
        updating_ = true;
    }
    ++updateDepth_;
}

void TOutlineTree::EndTreeUpdate() {
    --updateDepth_;
    if (updateDepth_ != 0) {
        return;
    }
    updating_ = false;
    if (!host_->SyncRowCount()) {
        host_->Repaint();
    }
    RenumberTo(root_->HasChildren() ? root_->children_.front() : root_);
    host_->MeasureWidestRow();
}

TOutlineTree::TOrder TOutlineTree::CompareOrder(const TOutlineNode* a,
                                                const TOutlineNode* b) const {
    if (a == b) {
        return TOrder::Same;
    }
    const std::int32_t levelA = a->Level();
    const std::int32_t levelB = b->Level();
    const TOutlineNode* x = AncestorAt(a, levelA, std::min(levelA, levelB));
    const TOutlineNode* y = AncestorAt(b, levelB, std::min(levelA, levelB));
    if (x == y) {
        if (!x->parent_) {
            return TOrder::Unrelated;
        }
        return levelA > levelB ? TOrder::After : TOrder::Before;
    }
    while (x->parent_ != y->parent_) {
        x = x->parent_;
        y = y->parent_;
    }
    if (!x->parent_) {
        return TOrder::Unrelated;
    }
    return x->PositionInParent() < y->PositionInParent() ? TOrder::Before : TOrder::After;
}

// Moves the watermark to just before the node in pre-order when it lies at or
// after it: to the last node of the previous sibling's subtree, or the parent.
// Every node before that keeps its right index.
TOutlineNode* TOutlineTree::LowerWatermark(TOutlineNode* node) {
    if (node == root_) {
        watermark_ = root_;
        return watermark_;
    }
    switch (CompareOrder(watermark_, node)) {
    case TOrder::Before:
        break;
    case TOrder::Unrelated:
        watermark_ = root_;
        break;
    case TOrder::Same:
    case TOrder::After: {
        const std::int32_t position = node->PositionInParent();
        watermark_ =
            position > 0
                ? node->parent_->children_[static_cast<std::size_t>(position) - 1]->LastDescendant()
                : node->parent_;
        break;
    }
    }
    return watermark_;
}

bool TOutlineTree::Reachable(const TOutlineNode* node) const {
    while (node->parent_) {
        node = node->parent_;
    }
    return node == root_;
}

void TOutlineTree::RenumberTo(TOutlineNode* target) {
    if (target == root_) {
        watermark_ = root_;
        return;
    }
    // A node outside the tree (above a zoomed-in top row) gets no number.
    if (!Reachable(target)) {
        return;
    }
    // Numbers the nodes after the last one known to be right, up to the target.
    TOutlineNode* node = LowerWatermark(target);
    std::int32_t counter = node->index_;
    while ((node = PreorderNext(node))) {
        node->index_ = ++counter;
        if (node == target) {
            break;
        }
    }
    watermark_ = target;
}

void TOutlineTree::ZoomIn(TOutlineNode* node) {
    TOutlineNode* top = TopNode();
    std::int32_t rows = 0;
    for (TOutlineNode* a = node; a != top; a = a->parent_) {
        rows += a->visibleBelow_;
        a->parent_->visibleBelow_ -= rows;
    }
    top->parent_ = zoomParent_;
    zoomParent_ = node->parent_;
    root_->children_.assign_one(node);
    node->parent_ = root_;
    if (!node->expanded_) {
        node->expanded_ = true;
        node->visibleBelow_ = node->ChildCount();
    }
    root_->visibleBelow_ = node->visibleBelow_ + root_->ChildCount();
    Renumbered();
}

void TOutlineTree::ZoomOut() {
    TOutlineNode* top = TopNode();
    TOutlineNode* parent = zoomParent_;
    if (!top || !parent) {
        return;
    }
    top->SetExpanded(false);
    parent->visibleBelow_ += top->visibleBelow_;
    top->parent_ = parent;
    root_->children_.assign_one(parent);
    root_->visibleBelow_ = root_->ChildCount() + parent->visibleBelow_;
    zoomParent_ = parent->parent_;
    parent->parent_ = root_;
    Renumbered();
}

void TOutlineTree::RenumberAfterRoot() {
    if (watermark_ == root_ && root_->HasChildren()) {
        RenumberTo(root_->children_.front());
    }
}

void TOutlineTree::Renumbered() {
    // The numbering and the cache describe the tree as it was before the move.
    watermark_ = root_;
    lastAccessed_ = root_;
    RenumberTo(root_->children_.front());
}
