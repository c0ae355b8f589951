#include "tree/compare/FolderChanges.h"

#include "tree/NameOrder.h"
#include "tree/OutlineTree.h"

#include <algorithm>

namespace {

bool ByName(const TOutlineNode* a, const TOutlineNode* b) {
    return NameLess(a->Name(), b->Name());
}

// A folder's children by name, to be matched with the other tree's in any
// order of either.
class TChildrenByName {
public:
    explicit TChildrenByName(const TOutlineNode* node) {
        if (node == nullptr) {
            return;
        }
        children_.reserve(static_cast<std::size_t>(node->ChildCount()));
        for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
            children_.push_back(node->ChildAt(i));
        }
        if (!std::is_sorted(children_.begin(), children_.end(), ByName)) {
            std::sort(children_.begin(), children_.end(), ByName);
        }
        matched_.assign(children_.size(), false);
    }

    const std::vector<const TOutlineNode*>& Children() const { return children_; }
    // The child of that name, marked as matched; none when there is none.
    const TOutlineNode* Match(const TOutlineNode& other) {
        const auto at = std::lower_bound(children_.begin(), children_.end(), &other, ByName);
        if (at == children_.end() || (*at)->Name() != other.Name()) {
            return nullptr;
        }
        matched_[static_cast<std::size_t>(at - children_.begin())] = true;
        return *at;
    }
    bool Matched(const TOutlineNode& child) const {
        const auto at = std::lower_bound(children_.begin(), children_.end(), &child, ByName);
        return matched_[static_cast<std::size_t>(at - children_.begin())];
    }

private:
    std::vector<const TOutlineNode*> children_;
    std::vector<bool> matched_;
};

class TBothTreesWalk {
public:
    TBothTreesWalk(const std::function<bool(const TFolderPair&)>& visit, TWalkOrder order)
        : visit_(visit), order_(order) {}

    void Walk(const TOutlineNode* then, const TOutlineNode* now) {
        const TFolderPair pair{then, now, static_cast<std::int32_t>(names_.size()), &names_};
        if (!visit_(pair)) {
            return;
        }
        if (order_ == TWalkOrder::Names) {
            WalkByName(then, now);
            return;
        }
        TChildrenByName thenChildren(then);
        if (now != nullptr) {
            for (std::int32_t i = 0; i < now->ChildCount(); ++i) {
                const TOutlineNode* child = now->ChildAt(i);
                Below(thenChildren.Match(*child), child);
            }
        }
        if (then != nullptr) {
            for (std::int32_t i = 0; i < then->ChildCount(); ++i) {
                const TOutlineNode* child = then->ChildAt(i);
                if (now == nullptr || !thenChildren.Matched(*child)) {
                    Below(child, nullptr);
                }
            }
        }
    }

private:
    // Both folders' children merged in name order.
    void WalkByName(const TOutlineNode* then, const TOutlineNode* now) {
        const TChildrenByName thenChildren(then);
        const TChildrenByName nowChildren(now);
        const auto& a = thenChildren.Children();
        const auto& b = nowChildren.Children();
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < a.size() || j < b.size()) {
            if (j == b.size() || (i < a.size() && ByName(a[i], b[j]))) {
                Below(a[i++], nullptr);
            } else if (i == a.size() || ByName(b[j], a[i])) {
                Below(nullptr, b[j++]);
            } else {
                Below(a[i++], b[j++]);
            }
        }
    }

    void Below(const TOutlineNode* then, const TOutlineNode* now) {
        names_.push_back((now != nullptr ? now : then)->Name());
        Walk(then, now);
        names_.pop_back();
    }

    const std::function<bool(const TFolderPair&)>& visit_;
    TWalkOrder order_;
    std::vector<std::string_view> names_;
};

} // namespace

const TOutlineNode* MatchedNode(const TOutlineNode& oldTop,
                                const std::vector<std::string>& namesBelowTop) {
    const TOutlineNode* node = &oldTop;
    for (const std::string& name : namesBelowTop) {
        node = ChildNamed(*node, name);
        if (node == nullptr) {
            return nullptr;
        }
    }
    return node;
}

void WalkBothTrees(const TOutlineNode& thenTop, const TOutlineNode& nowTop,
                   const std::function<bool(const TFolderPair& pair)>& visit, TWalkOrder order) {
    TBothTreesWalk(visit, order).Walk(&thenTop, &nowTop);
}

TFolderChange FolderChange(const TFolderPair& pair, TSizeMode mode) {
    TFolderChange change;
    change.Kind = pair.Then == nullptr  ? TFolderChange::TKind::New
                  : pair.Now == nullptr ? TFolderChange::TKind::Gone
                                        : TFolderChange::TKind::Kept;
    change.Then = pair.Then != nullptr ? pair.Then->TotalSize[mode] : 0;
    change.Now = pair.Now != nullptr ? pair.Now->TotalSize[mode] : 0;
    change.Change = change.Now - change.Then;
    return change;
}

bool SameReadTop(std::string_view a, std::string_view b) {
    auto trimmed = [](std::string_view path) {
        while (path.size() > 1 && path.back() == '/') {
            path.remove_suffix(1);
        }
        return path;
    };
    return trimmed(a) == trimmed(b);
}
