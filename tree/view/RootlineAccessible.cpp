// What assistive technology hears of the rows: the texts they paint, their
// level and whether they are open, and the current row.
#include "tree/view/Rootline.h"
#include "tree/view/RootlineLayout.h"

int TRootline::AccessibleRowCount() {
    // A running read is changing the tree under the rows.
    if (Reading() || !RootNode()->HasChildren()) {
        return 0;
    }
    return RootNode()->VisibleBelow();
}

// The one place that turns a row into what a reader says: its name, then
// its size text and mark as painted, and its level.
TAccessibleRows::TRow TRootline::AccessibleRow(int index) {
    TOutlineNode& node = *RootNode()->VisibleNode(index + 1);
    RefreshLabel(node, SizeMode_);
    const TLabelParts parts = SplitLabel(std::string(node.Text()));
    std::string description = parts.SizeText;
    description += RowMark(node);
    description += ", level " + std::to_string(node.Level());
    return {DisplayName(parts.Name), description,    CellRect(0, index), node.Level(),
            node.HasChildren(),      node.Expanded()};
}

int TRootline::AccessibleTopRow() {
    return TopRow();
}

int TRootline::AccessibleShownRowCount() {
    if (AccessibleRowCount() == 0) {
        return 0;
    }
    int count = 0;
    while (TopRow() + count < RowCount() && !CellRect(0, TopRow() + count).IsEmpty()) {
        ++count;
    }
    return count;
}

int TRootline::AccessibleCurrentRow() {
    return AccessibleRowCount() > 0 ? Row() : -1;
}

// As Enter does on the current row.
void TRootline::AccessibleSetExpanded(int index, bool expanded) {
    if (index < AccessibleRowCount()) {
        RootNode()->VisibleNode(index + 1)->SetExpanded(expanded);
    }
}
