#include "app/Comparison.h"

#include "app/RowToolTip.h"
#include "app/SizeText.h"
#include "tree/compare/FolderChanges.h"
#include "tree/view/Rootline.h"

#include <algorithm>
#include <utility>

namespace {

// A row's shown size: its own files' while it is open, as its size text.
std::int64_t ShownSize(const TOutlineNode& node, bool open, TSizeMode mode) {
    return open ? node.OwnSize(mode) : node.TotalSize[mode];
}

// The gone rows at or below a node, in pre-order.
std::vector<TOutlineNode*> GoneRowsIn(TOutlineNode& node) {
    std::vector<TOutlineNode*> gone;
    std::vector<TOutlineNode*> pending{&node};
    while (!pending.empty()) {
        TOutlineNode* next = pending.back();
        pending.pop_back();
        if (next->Gone()) {
            gone.push_back(next);
            continue;
        }
        for (std::int32_t i = 0; i < next->ChildCount(); ++i) {
            pending.push_back(next->ChildAt(i));
        }
    }
    return gone;
}

} // namespace

TComparison::TComparison(TRootline& view, std::unique_ptr<TOutlineTree> saved,
                         std::string savedName)
    : view_(view), saved_(std::move(saved)), savedName_(std::move(savedName)) {
    view_.RowChange = [this](const TOutlineNode& node) { return RowChange(node); };
    view_.ChangeKey = [this](const TOutlineNode& node) { return TotalChange(node); };
    view_.ChangeScale = [this] { return LargestChange(view_.SizeMode()); };
    view_.OnSubtreeChanged = [this](TOutlineNode& node) { FollowChange(node); };
    FollowTree();
}

TComparison::~TComparison() {
    view_.RowChange = nullptr;
    view_.ChangeKey = nullptr;
    view_.ChangeScale = nullptr;
    view_.OnSubtreeChanged = nullptr;
    if (TOutlineNode* read = view_.Tree().ReadNode()) {
        RemoveGoneRows(*read);
    }
    view_.ChangesFound();
}

const TOutlineNode* TComparison::SavedNodeOf(const TOutlineNode& node) const {
    const TOutlineNode* top = saved_->TopNode();
    return top ? MatchedNode(*top, view_.Tree().NamesBelowRead(node)) : nullptr;
}

TRowChange TComparison::RowChange(const TOutlineNode& node) const {
    const TSizeMode mode = view_.SizeMode();
    const TOutlineNode* then = SavedNodeOf(node);
    if (node.Gone()) {
        const std::int64_t old = then ? then->TotalSize[mode] : 0;
        return {TRowChange::Gone, -old, old};
    }
    const std::int64_t now = ShownSize(node, node.Expanded(), mode);
    if (!then) {
        return {TRowChange::New, now, 0};
    }
    return {TRowChange::Changed, now - ShownSize(*then, node.Expanded(), mode), 0};
}

std::int64_t TComparison::TotalChange(const TOutlineNode& node) const {
    const TSizeMode mode = view_.SizeMode();
    const TOutlineNode* parent = view_.Tree().RealParent(&node);
    if (!parent) {
        return ReadChange(mode);
    }
    if (parent != lastParent_) {
        lastParent_ = parent;
        lastSavedParent_ = SavedNodeOf(*parent);
    }
    const TOutlineNode* then =
        lastSavedParent_ ? ChildNamed(*lastSavedParent_, node.Name()) : nullptr;
    return node.TotalSize[mode] - (then ? then->TotalSize[mode] : 0);
}

std::int64_t TComparison::ReadChange(TSizeMode mode) const {
    const TOutlineNode* read = view_.Tree().ReadNode();
    const TOutlineNode* top = saved_->TopNode();
    return (read ? read->TotalSize[mode] : 0) - (top ? top->TotalSize[mode] : 0);
}

void TComparison::FollowChange(TOutlineNode& node) {
    lastParent_ = nullptr;
    RemoveGoneRows(node);
    AddGoneRows(node);
    FindLargestChange();
    ChangesFound();
}

void TComparison::FollowTree() {
    lastParent_ = nullptr;
    if (TOutlineNode* read = view_.Tree().ReadNode()) {
        RemoveGoneRows(*read);
        AddGoneRows(*read);
    }
    FindLargestChange();
    ChangesFound();
}

void TComparison::AddGoneRows(TOutlineNode& node) {
    const TOutlineNode* then = SavedNodeOf(node);
    if (!then) {
        return;
    }
    // Found first and added after: the walk must not see the tree change.
    std::vector<std::pair<TOutlineNode*, std::string>> gone;
    std::vector<TOutlineNode*> nowAt;
    WalkBothTrees(*then, node, [&](const TFolderPair& pair) {
        nowAt.resize(static_cast<std::size_t>(pair.Depth));
        if (!pair.Now) {
            gone.emplace_back(nowAt.back(), std::string(pair.Then->Name()));
            return false;
        }
        nowAt.push_back(const_cast<TOutlineNode*>(pair.Now));
        return pair.Then != nullptr;
    });
    if (gone.empty()) {
        return;
    }
    TOutlineTree& tree = view_.Tree();
    tree.BeginTreeUpdate();
    for (const auto& [parent, name] : gone) {
        tree.InsertChildInOrder(parent, name)->SetGone(true);
    }
    tree.EndTreeUpdate();
}

void TComparison::RemoveGoneRows(TOutlineNode& node) {
    const std::vector<TOutlineNode*> gone = GoneRowsIn(node);
    if (gone.empty()) {
        return;
    }
    TOutlineTree& tree = view_.Tree();
    tree.BeginTreeUpdate();
    for (TOutlineNode* row : gone) {
        tree.RemoveSubtree(row);
    }
    tree.EndTreeUpdate();
}

void TComparison::FindLargestChange() {
    largest_ = {};
    const TOutlineNode* read = view_.Tree().ReadNode();
    const TOutlineNode* top = saved_->TopNode();
    if (!read || !top) {
        return;
    }
    // A gone row matches its saved folder with no size now: the change it shows.
    WalkBothTrees(*top, *read, [this](const TFolderPair& pair) {
        if (pair.Depth > 0) {
            for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
                const std::int64_t change = FolderChange(pair, mode).Change;
                largest_[mode] = std::max(largest_[mode], change < 0 ? -change : change);
            }
        }
        return true;
    });
}

void TComparison::ChangesFound() {
    view_.ChangesFound();
    if (OnChanged) {
        OnChanged();
    }
}

std::string ChangeToolTipText(const TComparison& comparison, const TOutlineNode& node,
                              TSizeMode mode) {
    const TOutlineNode* then = comparison.SavedNodeOf(node);
    const std::string since = "Since " + comparison.SavedName() + ": ";
    if (node.Gone()) {
        return since + "gone; it held " + GroupedDigits(then ? then->TotalSize[mode] : 0) +
               " bytes";
    }
    if (!then) {
        return since + "new; it holds " + GroupedDigits(node.TotalSize[mode]) + " bytes";
    }
    const std::int64_t change = node.TotalSize[mode] - then->TotalSize[mode];
    return since + SignedOutlineSizeText(change) + ", from " +
           GroupedDigits(then->TotalSize[mode]) + " to " + GroupedDigits(node.TotalSize[mode]) +
           " bytes";
}
