#pragma once

#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"
#include "tree/view/RowChange.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRootline;

// The view's tree compared with a saved read of the same folder, whose tree
// is kept beside it: the saved nodes hold the old sizes, so the view's nodes
// carry nothing more. Folders are matched by their names below the top rows
// (tree/compare/FolderChanges.h).
//
// A folder that is only in the saved read stands in the view's tree as a gone
// row under its parent: a node without sizes, marked Gone, with no children
// (what was below it is in the size it had). Totals, saved reads and the
// commands on folders leave gone rows out; live updates never take them for
// folders on the disk.
//
// While it lives it gives the view each row's change, the scale of the
// change bars and the key of the change order, and follows every change of
// the view's tree that the view reports (OnSubtreeChanged); after a new tree
// in the view (Read again) FollowTree finds everything anew. Destroying it
// takes the gone rows out and the view back to showing no change.
class TComparison {
public:
    // `saved` is a tree of its own holding the saved read; `savedName` what
    // the status bar calls it (the file's name).
    TComparison(TRootline& view, std::unique_ptr<TOutlineTree> saved, std::string savedName);
    ~TComparison();
    TComparison(const TComparison&) = delete;
    TComparison& operator=(const TComparison&) = delete;

    const std::string& SavedName() const { return savedName_; }
    const TOutlineTree& SavedTree() const { return *saved_; }

    // The folder of the saved read that a node of the view's tree stands for
    // (a gone row's too); none for a new folder.
    const TOutlineNode* SavedNodeOf(const TOutlineNode& node) const;
    // What a row shows: the change of its shown size (its own files' while it
    // is open, as its size text), in the view's size mode.
    TRowChange RowChange(const TOutlineNode& node) const;
    // The change of a folder with everything below it: the change order's key.
    std::int64_t TotalChange(const TOutlineNode& node) const;
    // The read's change as a whole, in a size mode.
    std::int64_t ReadChange(TSizeMode mode) const;
    // The largest change of a folder below the read's top, in a size mode.
    std::int64_t LargestChange(TSizeMode mode) const { return largest_[mode].Change; }

    // After the view's tree changed at `node` (`below`: and everything below
    // it; else its own files and which subdirectories it has): the gone rows
    // and the largest change found again there, and only there unless the
    // largest change was there and is no longer.
    void FollowChange(TOutlineNode& node, bool below);
    // After a new tree in the view: everything found anew.
    void FollowTree();
    // After the changes were found anew, for the status bar.
    std::function<void()> OnChanged;

private:
    // A change's magnitude and the folder it is of, by its names below the read's top.
    struct TLargest {
        std::int64_t Change = 0;
        std::vector<std::string> Names;
    };
    using TLargestChanges = std::array<TLargest, 2>;

    // The gone rows below `node` that are not there yet: all of them, or
    // among its children alone; and all of them taken out.
    void AddGoneRows(TOutlineNode& node, bool below);
    void RemoveGoneRows(TOutlineNode& node);
    // Over the whole read, and over the folders that a change at `node` touched.
    void FindLargestChange();
    TLargestChanges LargestChangeAround(TOutlineNode& node, bool below) const;
    // Takes a folder's change into the largest of each size mode.
    static void TakeChange(std::array<std::int64_t, 2> change, TLargestChanges& largest,
                           const std::function<std::vector<std::string>()>& namesOf);
    void ChangesFound();

    TRootline& view_;
    std::unique_ptr<TOutlineTree> saved_;
    std::string savedName_;
    TLargestChanges largest_;
    // The change order asks for every child of one folder in turn: the last
    // folder asked for and its saved node, valid until the tree changes.
    mutable const TOutlineNode* lastParent_ = nullptr;
    mutable const TOutlineNode* lastSavedParent_ = nullptr;
};

// The lines a row's tooltip adds: its sizes then and now in bytes, in the
// size mode shown.
std::string ChangeToolTipText(const TComparison& comparison, const TOutlineNode& node,
                              TSizeMode mode);
