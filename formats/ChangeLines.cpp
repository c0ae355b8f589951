/*
 * Compares two reads of a folder tree by merging the newer into the older one's nodes, then writes
 * the differences as text. The constructor sorts the older tree by name and turns each node's two
 * totals into a size then and a size now. Begin and End follow the newer read's pre-order with a
 * stack of open directories, finding or appending a node for each directory. WriteLines must come
 * last, since a node still without a size now counts as gone. StreamTree makes the same kind of
 * Begin and End calls from a tree in memory.
 */
#include "formats/ChangeLines.h"

#include "formats/EscapedName.h"
#include "tree/NameOrder.h"

#include <algorithm>

namespace {

// What a node of the comparison holds in its totals' two places: the
// folder's size then and its size now, each -1 where it was not.
constexpr std::size_t kThen = 0;
constexpr std::size_t kNow = 1;

std::int64_t Then(const TOutlineNode& node) {
    return node.TotalSize[kThen];
}
std::int64_t Now(const TOutlineNode& node) {
    return node.TotalSize[kNow];
}
// A missing side counts as 0: a new folder of 4096 gives 4096, a gone one of 512 gives -512. A new
// empty folder gives 0, so the change alone does not tell that a folder is new.
std::int64_t Change(const TOutlineNode& node) {
    // Totals are never negative, so the change never overflows.
    return std::max<std::int64_t>(Now(node), 0) - std::max<std::int64_t>(Then(node), 0);
}
std::int64_t Magnitude(std::int64_t change) {
    return change < 0 ? -change : change;
}

// A folder to write: its node and its place in the order of the paths.
struct TChangedFolder {
    const TOutlineNode* Node;
    std::uint32_t Place;
};

// Places are unique, so no two folders tie and std::sort not being stable does not matter. Changes
// of 512, -4096 and 4096 come out as 4096, -4096, 512.
bool WrittenBefore(const TChangedFolder& a, const TChangedFolder& b) {
    const std::int64_t changeA = Change(*a.Node);
    const std::int64_t changeB = Change(*b.Node);
    if (Magnitude(changeA) != Magnitude(changeB)) {
        return Magnitude(changeA) > Magnitude(changeB);
    }
    if (changeA != changeB) {
        return changeA > changeB;
    }
    return a.Place < b.Place;
}

// Collects the names from the node upwards and joins them in reverse. A top path of "/" already
// ends in a slash, so usr and lib below it give "/usr/lib"; the top itself gives the top path
// unchanged.
std::string PathOf(const TOutlineNode* node, const std::string& topPath) {
    std::vector<std::string_view> names;
    // The top's parent is the root, which has none.
    for (; node->Parent() != nullptr && node->Parent()->Parent() != nullptr;
         node = node->Parent()) {
        names.push_back(node->Name());
    }
    std::string path = topPath;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += *name;
    }
    return path;
}

std::string LineOf(const TOutlineNode& node, const std::string& topPath) {
    auto size = [](std::int64_t bytes) {
        return bytes < 0 ? std::string("-") : std::to_string(bytes);
    };
    const std::int64_t change = Change(node);
    return (change > 0 ? "+" : "") + std::to_string(change) + "\t" + size(Then(node)) + "\t" +
           size(Now(node)) + "\t" + EscapedName(PathOf(&node, topPath)) + "\r\n";
}

// Every node below `top` and itself, in pre-order.
template <typename Visit> void Preorder(TOutlineNode* top, Visit visit) {
    std::vector<TOutlineNode*> pending{top};
    while (!pending.empty()) {
        TOutlineNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        // Pushed last to first, so that the first child is popped next and its whole subtree comes
        // before its siblings.
        for (std::int32_t i = node->ChildCount() - 1; i >= 0; --i) {
            pending.push_back(node->ChildAt(i));
        }
    }
}

} // namespace

TChangeTree::TChangeTree(TOutlineTree& older, TSizeMode mode) : tree_(older), mode_(mode) {
    tree_.OrderChildren(TChildOrder::Name, mode);
    Preorder(tree_.TopNode(), [mode](TOutlineNode& node) {
        // The copy must come first: when the mode's size lies in the second place, storing -1
        // there would lose it.
        node.TotalSize[kThen] = node.TotalSize[mode];
        node.TotalSize[kNow] = -1;
    });
}

// Binary search over the children from the older read only; those appended since lie behind them
// in order of arrival. With five older children it looks at index 2, then at 0 or 3.
TOutlineNode* TChangeTree::OlderChild(const TOpen& parent, std::string_view name) const {
    std::int32_t lo = 0;
    std::int32_t hi = parent.OlderChildren - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        TOutlineNode* child = parent.Node->ChildAt(mid);
        const int order = CompareNames(child->Name(), name);
        if (order == 0) {
            return child;
        }
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

void TChangeTree::Begin(const TSavedDirectory& directory) {
    TOutlineNode* node = tree_.TopNode();
    // The two tops are paired whatever their names, so reads of different paths can be compared.
    if (directory.Depth == 0) {
        newerTopPath_ = directory.Name;
    } else {
        const TOpen& parent = open_.back();
        node = OlderChild(parent, directory.Name);
        if (node == nullptr) {
            node = tree_.AppendNewChild(parent.Node, directory.Name);
            node->TotalSize[kThen] = -1;
            added_ = true;
        }
    }
    node->TotalSize[kNow] = directory.Total[mode_];
    // A new node's children are all new.
    open_.push_back({node, Then(*node) < 0 ? 0 : node->ChildCount()});
}

void TChangeTree::End(const std::array<std::int64_t, 2>& /*own*/) {
    open_.pop_back();
}

bool TChangeTree::WriteLines(const std::string& topPath, std::int64_t least,
                             const std::function<bool(std::string_view text)>& write) {
    if (added_) {
        // Sizes play no part in the name order.
        tree_.OrderChildren(TChildOrder::Name, mode_);
    }
    std::vector<TChangedFolder> changed;
    std::uint32_t place = 0;
    // Tests the sizes, not the change, so a new empty folder (-1 then, 0 now) is still listed when
    // `least` is 0.
    Preorder(tree_.TopNode(), [&](TOutlineNode& node) {
        if (Then(node) != Now(node) && Magnitude(Change(node)) >= least) {
            changed.push_back({&node, place});
        }
        ++place;
    });
    std::sort(changed.begin(), changed.end(), WrittenBefore);
    std::string lines;
    for (const TChangedFolder& folder : changed) {
        lines += LineOf(*folder.Node, topPath);
        if (lines.size() > (1 << 16)) {
            if (!write(lines)) {
                return false;
            }
            lines.clear();
        }
    }
    // With nothing to list, `write` is not called and the result is true.
    return lines.empty() || write(lines);
}

void StreamTree(const TOutlineNode& top, const std::string& topPath, TSavedDirectorySink& sink) {
    TSavedDirectory directory;
    std::vector<std::pair<const TOutlineNode*, std::int32_t>> open;
    auto begin = [&](const TOutlineNode& node, std::string_view name) {
        directory.Depth = static_cast<std::int32_t>(open.size());
        directory.Name = name;
        directory.Total = {node.TotalSize[smAllocatedSize], node.TotalSize[smFileSize]};
        directory.Own = {node.OwnSize(smAllocatedSize), node.OwnSize(smFileSize)};
        sink.Begin(directory);
        open.emplace_back(&node, 0);
    };
    begin(top, topPath);
    while (!open.empty()) {
        auto& [node, next] = open.back();
        if (next == node->ChildCount()) {
            sink.End({node->OwnSize(smAllocatedSize), node->OwnSize(smFileSize)});
            open.pop_back();
            continue;
        }
        // `next` advances before begin runs, because begin's emplace_back may move the stack's
        // storage and leave `node` and `next` dangling.
        const TOutlineNode& child = *node->ChildAt(next++);
        begin(child, child.Name());
    }
}
