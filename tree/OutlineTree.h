#pragma once

#include "tree/NodeDisposal.h"
#include "tree/OutlineError.h"
#include "tree/OutlineHost.h"
#include "tree/OutlineNode.h"
#include "tree/SizeMode.h"
#include "tree/UnreadableDirectory.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The child of that name; none when the node has none of it. Fast in the
// name order a read builds, right in any order the view shows.
TOutlineNode* ChildNamed(const TOutlineNode& node, std::string_view name);

// How a directory's children are ordered: by name, as a read builds them,
// largest first in a size mode, or largest growth first by a key the caller
// gives (a comparison's change); ties by name.
enum class TChildOrder { Name, Size, Change };

// A child's key in the change order; the change order without one is the
// name order.
using TChangeKey = std::function<std::int64_t(const TOutlineNode& node)>;

// Whether `a` stands before `b` among their siblings in the name or size order.
bool ComesBefore(const TOutlineNode& a, const TOutlineNode& b, TChildOrder order, TSizeMode mode);

// The tree of directory nodes that the outline view holds: the hidden root,
// the lazily kept pre-order numbering, the one-entry lookup cache, bulk-change
// brackets, the selected node and the zoom. It needs no window: everything
// the view must hear goes through a TOutlineHost.
class TOutlineTree {
public:
    // The pre-order relation of one node to another.
    enum class TOrder { Before, Same, After, Unrelated };

    // Without a host the tree tells nobody about its changes.
    explicit TOutlineTree(TOutlineHost* host = nullptr);
    ~TOutlineTree();
    TOutlineTree(const TOutlineTree&) = delete;
    TOutlineTree& operator=(const TOutlineTree&) = delete;

    TOutlineHost& Host() const { return *host_; }

    // Joins names into a path (NodePath).
    std::string ItemSeparator = "\\";

    TOutlineNode* RootNode() const { return root_; }
    TOutlineNode* IndexWatermark() const { return watermark_; }
    TOutlineNode* LastAccessed() const { return lastAccessed_; }
    std::int32_t UpdateDepth() const { return updateDepth_; }
    bool Updating() const { return updating_; }
    bool RemovingRoot() const { return removingRoot_; }
    // The node of the current row; the root when there is none.
    TOutlineNode* SelectedNode() const { return selectedNode_; }
    void SetSelectedNode(TOutlineNode* node) { selectedNode_ = node ? node : root_; }
    // While zoomed in: the real parent of the top row's node; otherwise none.
    TOutlineNode* ZoomParent() const { return zoomParent_; }
    // The top row's node (the root's only child), or none in an empty tree.
    TOutlineNode* TopNode() const;
    // The directory that was read: the top node, or while zoomed in the end
    // of the chain above it; none in an empty tree.
    TOutlineNode* ReadNode() const;
    // The names from below the directory that was read down to the node, also
    // while zoomed in; none for that directory itself.
    std::vector<std::string> NamesBelowRead(const TOutlineNode& node) const;

    // Operations by index; the add operations return the new node's index,
    // or 0 after showing their failure through the host.
    TOutlineNode* NodeAt(std::int32_t index);
    std::int32_t AddSibling(std::int32_t index, const std::string& text, void* data = nullptr);
    std::int32_t AddChildAt(std::int32_t index, const std::string& text, void* data = nullptr);
    std::int32_t InsertAt(std::int32_t index, const std::string& text, void* data = nullptr);
    void DeleteAt(std::int32_t index);
    void SetLastAccessed(std::int32_t index);
    std::int32_t NodeCount();
    void ClearTree();
    // The same, the nodes freed before it returns and without allocating
    // anything but the new root: for a read that ran out of memory.
    void ClearTreeAtOnce();
    // Takes every node of another tree (one read beside this one) in place
    // of its own, which go as a cleared tree's go. Neither allocates: the
    // other is left without even a root, only to be destroyed.
    void TakeTreeOf(TOutlineTree& other);
    // Frees the nodes of another tree as a cleared tree's are freed, without
    // waiting for them.
    void DisposeTreeOf(TOutlineTree& other);
    void BeginTreeUpdate();
    void EndTreeUpdate();

    // Appends a new last child to a node the caller already holds, for
    // builders that add whole directories in order. Raises its failures.
    TOutlineNode* AppendNewChild(TOutlineNode* parent, const std::string& text);
    // Destroys the node and its subtree.
    void DestroyNode(TOutlineNode* node);

    // Edits of a read tree (OutlineTreeEdits.cpp). Both keep every other
    // node's expansion, and the totals of the node's ancestors (also those
    // above a zoomed-in top row) follow.
    //
    // Gives `node` the sizes and children of `fresh`, the top node of another
    // tree read from the same directory, which is left without children.
    // Below it, a directory that is there again keeps its expansion.
    void ReplaceSubtree(TOutlineNode* node, TOutlineNode* fresh);
    // Takes a node other than the top row's out of the tree and destroys it.
    void RemoveSubtree(TOutlineNode* node);
    // Gives `node` the own sizes and file count of `fresh`, its directory
    // listed again alone; its subdirectories stay as they are.
    void ReplaceOwnFiles(TOutlineNode* node, const TOutlineNode& fresh);
    // Adds to the node's own sizes, by size mode.
    void AddOwnSizes(TOutlineNode* node, const std::array<std::int64_t, 2>& add);
    // A new empty subdirectory in its place by name, to be read in place.
    TOutlineNode* InsertChildInOrder(TOutlineNode* parent, const std::string& name);
    // Puts every directory's children in that order (OutlineTreeOrder.cpp),
    // also above a zoomed-in top row. Expansion, selection and the rows'
    // count stay; the indices follow the new order.
    void OrderChildren(TChildOrder order, TSizeMode mode, const TChangeKey& changeKey = {});
    // The directory above a node, also above a zoomed-in top row; none for
    // the directory that was read.
    TOutlineNode* RealParent(const TOutlineNode* node) const;

    // The directories of the tree that could not be read whole, each marked
    // in its node. Every edit keeps the list to the nodes still there: a
    // destroyed or replaced subtree takes its entries along.
    const std::vector<TUnreadableDirectory>& Unreadable() const { return unreadable_; }
    void NoteUnreadable(TUnreadableDirectory directory);

    // Numbering.
    TOrder CompareOrder(const TOutlineNode* a, const TOutlineNode* b) const;
    TOutlineNode* LowerWatermark(TOutlineNode* node);
    void RenumberTo(TOutlineNode* target);

    // The tree's side of the zoom: the node becomes the top row, or the top
    // row's real parent becomes it again.
    void ZoomIn(TOutlineNode* node);
    void ZoomOut();

private:
    enum class TAttachMode { Sibling, Child, Insert };

    void CreateRoot();
    std::int32_t AttachNode(std::int32_t index, const std::string& text, void* data,
                            TAttachMode mode);
    // The node of an index, from the cache or the root; `failure` when none has it.
    TOutlineNode* Lookup(std::int32_t index, EOutlineError::Number failure);
    void DestroySubtree(TOutlineNode* node);
    // Takes every node out of the tree, the root too, as up to two subtrees
    // (the second above a zoomed-in top row); nothing of the tree points at
    // them afterwards. Allocates nothing.
    using TDetached = std::array<TOutlineNode*, 2>;
    TDetached DetachNodes();
    bool Reachable(const TOutlineNode* node) const;
    void Renumbered();
    // After the watermark fell to the root: the top node is numbered again,
    // or no lookup would ever renumber the nodes after it.
    void RenumberAfterRoot();
    // Drops the entries of the node and its subtree from the unreadable list.
    void ForgetUnreadableIn(const TOutlineNode* node);
    // The own sizes of a node and the directories above it, by size mode.
    using TOwnSizes = std::array<std::int64_t, 2>;
    std::vector<TOwnSizes> OwnSizesUp(const TOutlineNode* node) const;
    // After a change below `node`: the totals of it and its ancestors are
    // summed again from their own sizes (OwnSizesUp before the change), and
    // their labels rebuilt at their next paint.
    void SumAncestors(TOutlineNode* node, const std::vector<TOwnSizes>& owns);
    static std::int32_t TakeExpansion(TOutlineNode* fresh, const TOutlineNode* old);

    TOutlineHost* host_;
    TOutlineNode* root_ = nullptr;
    TOutlineNode* watermark_ = nullptr;
    TOutlineNode* lastAccessed_ = nullptr;
    TOutlineNode* selectedNode_ = nullptr;
    TOutlineNode* zoomParent_ = nullptr;
    std::int32_t updateDepth_ = 0;
    bool updating_ = false;
    bool removingRoot_ = false;
    std::vector<TUnreadableDirectory> unreadable_;
    // Frees the nodes of a cleared tree.
    TNodeDisposal disposal_;
};
