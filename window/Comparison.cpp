/*
 * Matches the view's tree with the saved one by folder names and hands the view the differences
 * through callbacks, set in the constructor and cleared in the destructor. FollowTree works over
 * the whole read and FollowChange around one node; both bring the gone rows up to date, then the
 * largest change in both size modes, then tell the view and the owner. A row's change is not
 * stored but worked out from the two trees when asked for. The remembered parent is dropped at the
 * start of both, since it holds for an unchanged tree alone.
 */
#include "window/Comparison.h"

#include "tree/SizeText.h"
#include "tree/compare/FolderChanges.h"
#include "tree/view/Rootline.h"
#include "window/RowToolTip.h"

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
            // Nothing is looked for below a gone row, so no listed row lies below another, and
            // taking one out leaves the other pointers good.
            continue;
        }
        for (std::int32_t i = 0; i < next->ChildCount(); ++i) {
            pending.push_back(next->ChildAt(i));
        }
    }
    return gone;
}

} // namespace

// The view must outlive this object, since the destructor still uses it. The callbacks hold
// `this`, so they must not be called once it is destroyed.
TComparison::TComparison(TRootline& view, std::unique_ptr<TOutlineTree> saved,
                         std::string savedName)
    : view_(view), saved_(std::move(saved)), savedName_(std::move(savedName)) {
    view_.RowChange = [this](const TOutlineNode& node) { return RowChange(node); };
    view_.ChangeKey = [this](const TOutlineNode& node) { return TotalChange(node); };
    view_.ChangeScale = [this] { return LargestChange(view_.SizeMode()); };
    view_.OnSubtreeChanged = [this](TOutlineNode& node, bool below) { FollowChange(node, below); };
    // OnChanged is still empty here, so this first round reaches the view but not the owner.
    FollowTree();
}

TComparison::~TComparison() {
    // Cleared before the rows are taken out, so that no report of their removal can reach
    // FollowChange, which would put them back.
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
        // A folder that held 500 gives a change of -500 and an old size of 500.
        const std::int64_t old = then ? then->TotalSize[mode] : 0;
        return {TRowChange::Gone, -old, old};
    }
    const std::int64_t now = ShownSize(node, node.Expanded(), mode);
    if (!then) {
        return {TRowChange::New, now, 0};
    }
    // Both sides are measured by whether the row is open now. An open folder whose own files went
    // from 50 to 30 shows -20, even if its total grew.
    return {TRowChange::Changed, now - ShownSize(*then, node.Expanded(), mode), 0};
}

std::int64_t TComparison::TotalChange(const TOutlineNode& node) const {
    const TSizeMode mode = view_.SizeMode();
    const TOutlineNode* parent = view_.Tree().RealParent(&node);
    if (!parent) {
        return ReadChange(mode);
    }
    // Finding a saved node means a walk down from the top by names, so it is done once for a run
    // of siblings. A null result is remembered too: all children of a new folder then count with
    // their full size.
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

void TComparison::FollowChange(TOutlineNode& node, bool below) {
    // Has to come first: a node made later may lie at the address of a deleted one and would pass
    // for the remembered parent.
    lastParent_ = nullptr;
    // The gone rows that are there stay (and stay selected): no edit makes
    // one wrong, as a folder made again under its name takes its place.
    AddGoneRows(node, below);
    const TLargestChanges around = LargestChangeAround(node, below);
    const std::vector<std::string> names = view_.Tree().NamesBelowRead(node);
    // Whether the folder of the largest change may have changed: it is at or
    // above the node, or below it where the change reached (all of it, or its
    // children, and what lay below a child that is gone now).
    auto touched = [&](const std::vector<std::string>& held) {
        // With the node at a/b, a held a, a/b or a/b/c is touched and a/c is not; a/b/c/d is
        // touched with `below`, or when c is missing or gone now.
        const std::size_t shared = std::min(held.size(), names.size());
        if (!std::equal(held.begin(), held.begin() + std::ptrdiff_t(shared), names.begin())) {
            return false;
        }
        if (below || held.size() <= names.size() + 1) {
            return true;
        }
        const TOutlineNode* child = ChildNamed(node, held[names.size()]);
        return !child || child->Gone();
    };
    bool again = false;
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        // A change at least as large as the one held can be taken without a search. If 500 was
        // held and 300 is the most found here, 500 stands when its folder was not touched;
        // otherwise the largest may now lie anywhere and the whole read is searched.
        if (around[mode].Change >= largest_[mode].Change) {
            largest_[mode] = around[mode];
        } else if (touched(largest_[mode].Names)) {
            again = true;
        }
    }
    if (again) {
        FindLargestChange();
    }
    ChangesFound();
}

void TComparison::FollowTree() {
    lastParent_ = nullptr;
    if (TOutlineNode* read = view_.Tree().ReadNode()) {
        RemoveGoneRows(*read);
        AddGoneRows(*read, true);
    }
    // Runs without a read node too; the largest changes then become 0.
    FindLargestChange();
    ChangesFound();
}

void TComparison::AddGoneRows(TOutlineNode& node, bool below) {
    const TOutlineNode* then = SavedNodeOf(node);
    if (!then) {
        return;
    }
    // Found first and added after: the walk must not see the tree change.
    std::vector<std::pair<TOutlineNode*, std::string>> gone;
    std::vector<TOutlineNode*> nowAt;
    WalkBothTrees(*then, node, [&](const TFolderPair& pair) {
        // Holds the view's nodes on the path down to this pair, so after the cut the last one is
        // its parent. Coming back from depth 3 to depth 1 leaves just the start node. This relies
        // on the walk taking parents before their children.
        nowAt.resize(static_cast<std::size_t>(pair.Depth));
        if (!pair.Now) {
            gone.emplace_back(nowAt.back(), std::string(pair.Then->Name()));
            // The topmost missing folder gets the row; those below it get none of their own.
            return false;
        }
        nowAt.push_back(const_cast<TOutlineNode*>(pair.Now));
        // Goes down only where both trees have the folder. A gone row already there comes as Now,
        // so it is not added twice.
        return pair.Then != nullptr && !pair.Now->Gone() && (below || pair.Depth == 0);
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
    // One at a time: a selected gone row hands the selection on and shows
    // it at once, with the rows counted as they are.
    for (TOutlineNode* row : gone) {
        view_.Tree().RemoveSubtree(row);
    }
}

void TComparison::TakeChange(std::array<std::int64_t, 2> change, TLargestChanges& largest,
                             const std::function<std::vector<std::string>()>& namesOf) {
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        const std::int64_t magnitude = change[mode] < 0 ? -change[mode] : change[mode];
        // The second condition lets the first folder in even with a change of 0, so that it has
        // names. On later ties the first stays: of 0, -40 and 40, the folder with -40 is kept. The
        // names are built only for a folder that is taken.
        if (magnitude > largest[mode].Change ||
            (magnitude == largest[mode].Change && largest[mode].Names.empty())) {
            largest[mode] = {magnitude, namesOf()};
        }
    }
}

namespace {

std::array<std::int64_t, 2> ChangeOf(const TFolderPair& pair) {
    // Must stand in the order of the size mode values, as TakeChange reads them by mode.
    return {FolderChange(pair, smAllocatedSize).Change, FolderChange(pair, smFileSize).Change};
}

} // namespace

void TComparison::FindLargestChange() {
    TLargestChanges largest;
    const TOutlineNode* read = view_.Tree().ReadNode();
    const TOutlineNode* top = saved_->TopNode();
    if (read && top) {
        // A gone row matches its saved folder with no size now: the change it shows.
        WalkBothTrees(*top, *read, [&](const TFolderPair& pair) {
            // Depth 0 is the read's top, whose change takes in everything below it and must not
            // set the scale of the bars.
            if (pair.Depth > 0) {
                TakeChange(ChangeOf(pair), largest, [&] {
                    return std::vector<std::string>(pair.NamesBelowTop->begin(),
                                                    pair.NamesBelowTop->end());
                });
            }
            return true;
        });
    }
    largest_ = std::move(largest);
}

// What a change at a node can have changed: the node and the folders above
// it, and the folders below it (`below`) or its children.
TComparison::TLargestChanges TComparison::LargestChangeAround(TOutlineNode& node,
                                                              bool below) const {
    TLargestChanges largest;
    const TOutlineTree& tree = view_.Tree();
    const std::vector<std::string> nodeNames = tree.NamesBelowRead(node);
    std::vector<std::string> up = nodeNames;
    // The node and its names go up in step, and the loop ends where the names run out, at the
    // read's top, which is thus left out. For a/b/c it takes a/b/c, a/b and a.
    for (const TOutlineNode* n = &node; n && !up.empty(); n = tree.RealParent(n), up.pop_back()) {
        const TOutlineNode* then = SavedNodeOf(*n);
        const TFolderPair pair{then, n, 0, nullptr};
        TakeChange(ChangeOf(pair), largest, [&] { return up; });
    }
    if (const TOutlineNode* then = SavedNodeOf(node)) {
        WalkBothTrees(*then, node, [&](const TFolderPair& pair) {
            if (pair.Depth > 0) {
                TakeChange(ChangeOf(pair), largest, [&] {
                    // The walk starts at the node, so its names are relative to it: c below a/b
                    // has to become a/b/c to be comparable with the names held.
                    std::vector<std::string> below = nodeNames;
                    below.insert(below.end(), pair.NamesBelowTop->begin(),
                                 pair.NamesBelowTop->end());
                    return below;
                });
            }
            // Without `below` the walk stops after the children, at depth 1.
            return below || pair.Depth == 0;
        });
    } else {
        // A new folder: all below it is new too.
        std::vector<std::pair<const TOutlineNode*, std::vector<std::string>>> pending;
        for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
            pending.push_back({node.ChildAt(i), nodeNames});
        }
        while (!pending.empty()) {
            // Moved out before pop_back destroys the entry; the pushes below may also move the
            // vector's storage.
            auto [next, path] = std::move(pending.back());
            pending.pop_back();
            path.emplace_back(next->Name());
            // With nothing saved to subtract, the whole size is the change.
            TakeChange({next->TotalSize[0], next->TotalSize[1]}, largest, [&] { return path; });
            for (std::int32_t i = 0; below && i < next->ChildCount(); ++i) {
                pending.push_back({next->ChildAt(i), path});
            }
        }
    }
    return largest;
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
    // Compares the totals with everything below, even for an open folder, so it can differ from
    // the mark in the row, which then counts the folder's own files.
    const std::int64_t change = node.TotalSize[mode] - then->TotalSize[mode];
    return since + SignedOutlineSizeText(change) + ", from " +
           GroupedDigits(then->TotalSize[mode]) + " to " + GroupedDigits(node.TotalSize[mode]) +
           " bytes";
}
