// Interaction: the selection that follows the current row, clicks, keys,
// characters and the zoom of a right press.
//
// The grid base handles every event first: it moves the current row and
// fires HandleClick, which selects the row's node. The handlers here then map
// rows to nodes. Nodes are selected directly where the node is at hand;
// going through its index would give the same node after numbering the tree
// up to it.
#include "platform/ui/Application.h"
#include "tree/view/Rootline.h"

#include <algorithm>

namespace {

// Keeps a bulk change open for as long as the scope lasts.
class TBulkChange {
public:
    explicit TBulkChange(TOutlineTree& tree) : tree_(tree) { tree_.BeginTreeUpdate(); }
    ~TBulkChange() { tree_.EndTreeUpdate(); }
    TBulkChange(const TBulkChange&) = delete;
    TBulkChange& operator=(const TBulkChange&) = delete;

private:
    TOutlineTree& tree_;
};

TOutlineNode* LastChild(const TOutlineNode& node) {
    return node.ChildAt(node.ChildCount() - 1);
}

} // namespace

void TRootline::SelectItem(std::int32_t index) {
    // A bulk change (a read) keeps the selection out of the tree being built.
    if (Tree_->Updating()) {
        return;
    }
    if (index == 0 && RootNode()->HasChildren()) {
        index = 1;
    }
    if (index < 1) {
        throw EOutlineError(EOutlineError::InvalidSelection);
    }
    TOutlineNode* node = SelectedNode();
    if (index != node->GetIndex()) {
        try {
            node = RootNode()->FindByIndex(index);
        } catch (const OutlineError&) {
            throw EOutlineError(EOutlineError::IndexNotFound);
        }
    }
    SelectNode(node);
}

// A hidden node gives way to its nearest visible ancestor.
void TRootline::SelectNode(TOutlineNode* node) {
    if (Tree_->Updating()) {
        return;
    }
    while (node->Parent() && !node->Parent()->Expanded()) {
        node = node->Parent();
    }
    Tree_->SetSelectedNode(node);
    ShowNodeRow(*node);
}

std::int32_t TRootline::SelectedItemIndex() {
    TOutlineNode* node = SelectedNode();
    if (node == RootNode()) {
        if (RootNode()->HasChildren()) {
            node = CurrentRowNode();
        }
    } else {
        while (node->Parent() && !node->Parent()->Expanded()) {
            node = node->Parent();
        }
    }
    Tree_->SetSelectedNode(node);
    return node->GetIndex();
}

// The node of the current row. A current row beyond the rows (the count
// shrank under it) counts as the last row.
TOutlineNode* TRootline::CurrentRowNode() {
    const std::int32_t rows = RootNode()->VisibleBelow();
    const std::int32_t row = std::clamp(Row(), 0, std::max(rows - 1, 0));
    return RootNode()->VisibleNode(row + 1);
}

void TRootline::ShowNodeRow(TOutlineNode& node) {
    if (&node == RootNode()) {
        return;
    }
    std::int32_t counter = 0;
    if (!RootNode()->VisibleRowOf(&node, counter)) {
        return;
    }
    // Within a bulk change the row count lags behind; the change's end shows the row.
    const std::int32_t row = counter - 2;
    if (row < RowCount()) {
        SetRow(row);
    }
}

void TRootline::HandleClick() {
    if (RootNode()->HasChildren()) {
        SelectNode(CurrentRowNode());
    }
    AccessibleCurrentRowMoved();
    TCustGrid::HandleClick();
}

void TRootline::HandleDoubleClick() {
    TCustGrid::HandleDoubleClick();
    if (Reading()) {
        return;
    }
    TOutlineNode* node = SelectedNode();
    if (node != RootNode()) {
        node->SetExpanded(!node->Expanded());
    }
}

void TRootline::ExpandAllOf(TOutlineNode& node) {
    // One resynchronisation of the rows at the end instead of one per node.
    const TBulkChange change(*Tree_);
    node.ExpandAll();
}

void TRootline::HandleKeyDown(std::uint16_t& key, TShiftState shift) {
    TCustGrid::HandleKeyDown(key, shift);
    // Input that arrives through the read's message pump leaves the tree alone.
    if (Reading() || !RootNode()->HasChildren()) {
        return;
    }
    TOutlineNode* current = CurrentRowNode();
    TOutlineNode* parent = current->Parent();
    const bool ctrl = shift & ssCtrl;
    switch (key) {
    case vk::Home:
        SelectNode(Tree_->TopNode());
        break;
    case vk::End: {
        TOutlineNode* last = LastChild(*RootNode());
        while (last->Expanded() && last->HasChildren()) {
            last = LastChild(*last);
        }
        SelectNode(last);
        break;
    }
    case vk::Return:
        current->SetExpanded(!current->Expanded());
        break;
    case vk::Multiply:
        if (ctrl) {
            ExpandAllOf(*RootNode());
        } else {
            SelectNode(current);
        }
        break;
    case vk::Right:
        if (current->HasChildren() && current->Expanded()) {
            // The node after the selected one in index order.
            SelectedItemIndex();
            if (SelectedNode()->HasChildren()) {
                SelectNode(SelectedNode()->ChildAt(0));
            } else {
                SelectItem(SelectedNode()->GetIndex() + 1);
            }
        } else {
            Beep();
        }
        break;
    case vk::Left:
        if (parent == RootNode()) {
            Beep();
        } else {
            SelectNode(parent);
        }
        break;
    case vk::Up:
        if (!ctrl) {
            SelectNode(current);
        } else if (current->PositionInParent() == 0) {
            Beep();
        } else {
            SelectNode(parent->ChildAt(current->PositionInParent() - 1));
        }
        break;
    case vk::Down:
        if (!ctrl) {
            SelectNode(current);
        } else if (current == LastChild(*parent)) {
            Beep();
        } else {
            SelectNode(parent->ChildAt(current->PositionInParent() + 1));
        }
        break;
    default:
        SelectNode(current);
        break;
    }
}

void TRootline::HandleKeyPress(char32_t& key) {
    TCustGrid::HandleKeyPress(key);
    if (Reading() || !RootNode()->HasChildren()) {
        return;
    }
    // Keys that the platform gives no key code ("+" and "-" off the keypad)
    // bring no key-down to select the current row's node first: take it now.
    SelectedItemIndex();
    TOutlineNode* node = SelectedNode();
    switch (key) {
    case U'+':
        node->SetExpanded(true);
        break;
    case U'-':
        node->SetExpanded(false);
        break;
    case U'*':
        ExpandAllOf(*node);
        break;
    default:
        break;
    }
}

// Any button selects like the left one; the right one then zooms: into the
// pressed directory when it has subdirectories, out one level on the top row.
void TRootline::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustGrid::HandleMouseDown(mbLeft, shift, x, y);
    if (Reading()) {
        return;
    }
    ResetSelection();
    SelectedItemIndex();
    TOutlineNode* node = SelectedNode();
    if (button != mbRight || node == RootNode()) {
        return;
    }
    const bool top = node == Tree_->TopNode();
    if ((top && !ZoomParent()) || !node->HasChildren()) {
        return;
    }
    if (top) {
        ZoomOut();
    } else {
        ZoomIn(*node);
    }
    FinishZoom();
}

// Only a directory with subdirectories below the top row can become the top row.
void TRootline::ZoomIn(TOutlineNode& node) {
    TOutlineNode* top = Tree_->TopNode();
    if (!top || &node == top || !node.HasChildren()) {
        return;
    }
    for (TOutlineNode* p = node.Parent(); p != top; p = p->Parent()) {
        if (!p || p == RootNode()) {
            return;
        }
    }
    Tree_->ZoomIn(&node);
}

void TRootline::ZoomOut() {
    Tree_->ZoomOut();
}

TOutlineNode* TRootline::SelectedRowNode() {
    if (!RootNode()->HasChildren()) {
        return nullptr;
    }
    SelectedItemIndex();
    return SelectedNode();
}

bool TRootline::CanZoomInSelected() {
    if (Reading()) {
        return false;
    }
    const TOutlineNode* node = SelectedRowNode();
    return node && node != Tree_->TopNode() && node->HasChildren();
}

void TRootline::ZoomInSelected() {
    if (!CanZoomInSelected()) {
        return;
    }
    ZoomIn(*SelectedNode());
    FinishZoom();
    SelectNode(Tree_->TopNode());
}

void TRootline::ZoomOutOneLevel() {
    if (!CanZoomOut()) {
        return;
    }
    TOutlineNode* left = Tree_->TopNode();
    ZoomOut();
    FinishZoom();
    SelectNode(left);
}

void TRootline::FinishZoom() {
    ResetSelection();
    if (TOutlineNode* top = Tree_->TopNode()) {
        Tree_->RenumberTo(top);
        Tree_->SetSelectedNode(top);
        SetBarScaleFromTop();
        ComputeBarStretch();
    }
    ResetRows(RootNode()->VisibleBelow());
    // The release picks the row under the pointer; until then the current
    // row must lie among the new rows, on the selected top row when it does not.
    if (Row() >= RowCount()) {
        MoveCurrent(0, 0, true);
    }
    Invalidate();
    Read_->ReportPath();
}
