// What the rows on screen tell assistive technology: the texts they paint.
#include "tree/view/Rootline.h"
#include "tree/view/RootlineLayout.h"

int TRootline::AccessibleRowCount() {
    // A running read is changing the tree under the rows.
    if (Reading() || !RootNode()->HasChildren()) {
        return 0;
    }
    int count = 0;
    while (TopRow() + count < RowCount() && !CellRect(0, TopRow() + count).IsEmpty()) {
        ++count;
    }
    return count;
}

TAccessibleRows::TRow TRootline::AccessibleRow(int index) {
    const std::int32_t row = TopRow() + index;
    TOutlineNode& node = *RootNode()->VisibleNode(row + 1);
    RefreshLabel(node, SizeMode_);
    const TLabelParts parts = SplitLabel(std::string(node.Text()));
    return {DisplayName(parts.Name), parts.SizeText, CellRect(0, row)};
}
