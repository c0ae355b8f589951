#pragma once

#include "tree/ChildList.h"
#include "tree/NodeName.h"
#include "tree/SizeMode.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class TOutlineTree;

// One directory of the tree. Files are never nodes: a node only carries the
// summed sizes of the files in and below its directory, indexed by TSizeMode.
//
// A node owns its children; the tree destroys nodes (TOutlineTree::DestroyNode),
// so that the cache, the watermark and the selection never keep a dead node.
// Indices are pre-order positions in the whole tree (root 0, top node 1); they
// are renumbered lazily, so they are read through GetIndex.
class TOutlineNode {
public:
    explicit TOutlineNode(TOutlineTree* owner) : owner_(owner) {}
    ~TOutlineNode();
    TOutlineNode(const TOutlineNode&) = delete;
    TOutlineNode& operator=(const TOutlineNode&) = delete;

    // Nodes come from the node pool (NodePool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* room, std::size_t size) noexcept;

    TOutlineTree* Owner() const { return owner_; }
    TOutlineNode* Parent() const { return parent_; }
    // The name until something else is set: most rows are never painted.
    std::string_view Text() const;
    std::string_view Name() const { return name_.View(); }
    bool Expanded() const { return expanded_; }
    std::int32_t VisibleBelow() const { return visibleBelow_; }
    // The stored index, right only at or before the tree's watermark.
    std::int32_t StoredIndex() const { return index_; }

    std::int32_t ChildCount() const { return static_cast<std::int32_t>(children_.size()); }
    bool HasChildren() const { return !children_.empty(); }
    // Raises EListError for a position outside the children.
    TOutlineNode* ChildAt(std::int32_t position) const;
    // Number of ancestors: root 0, top node 1.
    std::int32_t Level() const;

    std::int32_t GetIndex();
    std::int32_t FirstChildIndex();
    std::int32_t LastChildIndex();
    std::int32_t NextSiblingIndex(std::int32_t childIndex);
    std::int32_t LastDescendantIndex();

    // Given when the node is added; the scan gives none.
    void* UserData() const;
    void SetUserData(void* data);

    // Sizes of the files directly in the directory: what its total leaves
    // after its subdirectories' totals.
    std::int64_t OwnSize(TSizeMode mode) const;
    // The total := own + the subdirectories' totals, at most the largest size.
    void SumTotal(TSizeMode mode, std::int64_t own);

    void SetText(const std::string& text);
    // Replaces Text without telling the view: for the view's own rebuild of a
    // label while it paints the row.
    void ReplaceText(const std::string& text);
    void SetExpanded(bool expanded);
    void ExpandAll();
    void CollapseSubtree();
    void AdjustVisibleBelow(std::int32_t delta);

    // For a builder that knows how many children are to come, and when they
    // have all come; both raise nothing.
    void ReserveChildren(std::size_t count);
    void ShrinkChildren();
    std::int32_t AppendChild(TOutlineNode* child);
    std::int32_t InsertChildBefore(std::int32_t index, TOutlineNode* child);
    void RemoveChild(TOutlineNode* child);

    // The n-th visible node below this one in pre-order (0: the node itself).
    TOutlineNode* VisibleNode(std::int32_t n);
    // The node of that index in this subtree; throws OutlineError when none has it.
    TOutlineNode* FindByIndex(std::int32_t index);
    // Counts the visible nodes in pre-order from this node up to the target,
    // as a walk over the rows would; true when the target is among them.
    bool VisibleRowOf(const TOutlineNode* target, std::int32_t& counter) const;
    std::string NodePath() const;

    // Position in the parent's children. Kept up to date by the tree; looked
    // up again when the node was moved behind its back (the zoom lists the
    // top row's node in two places).
    std::int32_t PositionInParent() const;

private:
    friend class TOutlineTree;
    friend class TNodeDisposal;

    bool AncestorsExpanded() const;
    // The children's totals summed, at most the largest size.
    std::int64_t ChildrenTotal(TSizeMode mode) const;
    TOutlineNode* LastDescendant();
    void RenumberPositionsFrom(std::size_t position);

    enum TExtra : std::uint8_t { HasText = 1, HasUserData = 2, HasOwnSize = 4 };
    void SetExtra(TExtra extra, bool has);

    // Ordered so that no padding falls between them.
    TOutlineNode* parent_ = nullptr;
    TOutlineTree* owner_;
    // Its last four bytes are free for the file count.
    [[no_unique_address]] TChildList children_;

public:
    // Files directly in the directory, at most 2^32 - 1.
    std::uint32_t FileCount = 0;
    // Sizes of the directory and everything below it.
    std::int64_t TotalSize[2] = {0, 0};

private:
    TNodeName name_;
    std::int32_t index_ = -1;
    std::int32_t visibleBelow_ = 0;
    mutable std::int32_t position_ = 0;

public:
    // The key with which the view last rebuilt Text (0 to 3); -1 until the
    // first paint.
    std::int8_t TextKey = -1;
    // The directory could not be read, or only in part (permission denied,
    // an I/O error); it counts what was read of it.
    bool Unreadable = false;

    // A folder that is only in the saved read the tree is compared with
    // (window/Comparison.h): a row without sizes, never saved or acted on.
    bool Gone() const { return gone_; }
    void SetGone(bool gone) { gone_ = gone; }

private:
    bool expanded_ : 1 = false;
    bool gone_ : 1 = false;
    // What the node keeps in NodeExtras.h (TExtra).
    std::uint8_t extras_ = 0;
};

// Readable output in failing tests.
void PrintTo(const TOutlineNode& node, std::ostream* os);
