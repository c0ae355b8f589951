#include "grid/CustGrid.h"

#include "grid/InplaceEdit.h"

#include <algorithm>

TCustGrid::TCustGrid(QWidget* parent) : TCustomControl(parent) {
    SetColor(clWindow);
    ParentColor = false;
    SetTabStop(true);
    SetBounds(x(), y(), DefaultColWidth_ * ColCount_, DefaultRowHeight_ * RowCount_);
    Initialize();
    RecreateWnd();
    UpdateScrollRange();
}

// The editor is a child widget and goes with the grid.
TCustGrid::~TCustGrid() = default;

void TCustGrid::SetColCount(std::int32_t value) {
    if (value == ColCount_) {
        return;
    }
    value = std::max(value, 1);
    if (FixedCols_ >= value) {
        SetFixedCols(value - 1);
    }
    ChangeSize(value, RowCount_);
    if (Options_ & goRowSelect) {
        Anchor_.X = ColCount_ - 1;
        Invalidate();
    }
}

void TCustGrid::SetRowCount(std::int32_t value) {
    if (value == RowCount_) {
        return;
    }
    value = std::max(value, 1);
    if (FixedRows_ >= value) {
        SetFixedRows(value - 1);
    }
    ChangeSize(ColCount_, value);
}

void TCustGrid::SetFixedCols(int value) {
    if (value == FixedCols_) {
        return;
    }
    if (value < 0) {
        ThrowGridError(SIndexOutOfRange);
    }
    if (value >= ColCount_) {
        ThrowGridError(SFixedColTooBig);
    }
    FixedCols_ = value;
    Initialize();
    Invalidate();
}

void TCustGrid::SetFixedRows(int value) {
    if (value == FixedRows_) {
        return;
    }
    if (value < 0) {
        ThrowGridError(SIndexOutOfRange);
    }
    if (value >= RowCount_) {
        ThrowGridError(SFixedRowTooBig);
    }
    FixedRows_ = value;
    Initialize();
    Invalidate();
}

void TCustGrid::SetDefaultColWidth(int value) {
    ColWidths_.Clear();
    DefaultColWidth_ = value;
    ColWidthsChanged();
    Invalidate();
}

void TCustGrid::SetDefaultRowHeight(int value) {
    RowHeights_.Clear();
    DefaultRowHeight_ = value;
    RowHeightsChanged();
    Invalidate();
}

int TCustGrid::ColWidths(std::int32_t index) const {
    return Columns().Size(index);
}

int TCustGrid::RowHeights(std::int32_t index) const {
    return Rows().Size(index);
}

void TCustGrid::SetColWidths(std::int32_t index, int value) {
    if (!TExtents::Fits(value)) {
        ThrowGridError(SCellSizeOutOfRange);
    }
    if (!ColWidths_.Exists()) {
        UpdateExtents(ColWidths_, ColCount_, DefaultColWidth_);
        // Flags kept from before a new default width catch up with the count.
        UpdateExtents(TabStops_, ColCount_, 1);
    }
    if (index < 0 || index >= ColCount_ || index >= ColWidths_.Count()) {
        ThrowGridError(SIndexOutOfRange);
    }
    Invalidate();
    ColWidths_.Set(index, static_cast<std::int16_t>(value));
    ColWidthsChanged();
}

void TCustGrid::SetRowHeights(std::int32_t index, int value) {
    if (!TExtents::Fits(value)) {
        ThrowGridError(SCellSizeOutOfRange);
    }
    if (!RowHeights_.Exists()) {
        UpdateExtents(RowHeights_, RowCount_, DefaultRowHeight_);
    }
    if (index < 0 || index >= RowCount_ || index >= RowHeights_.Count()) {
        ThrowGridError(SIndexOutOfRange);
    }
    Invalidate();
    RowHeights_.Set(index, static_cast<std::int16_t>(value));
    RowHeightsChanged();
}

bool TCustGrid::TabStops(std::int32_t index) const {
    if (TabStops_.Exists() && index >= 0 && index < TabStops_.Count()) {
        return (TabStops_[index] & 0xFF) != 0;
    }
    return true;
}

void TCustGrid::SetGridLineWidth(int value) {
    if (value != GridLineWidth_) {
        GridLineWidth_ = value;
        Invalidate();
    }
}

void TCustGrid::SetGridOptions(TGridOptions value) {
    if (value == Options_) {
        return;
    }
    Options_ = value;
    if (!EditorMode_) {
        if (Options_ & goAlwaysShowEditor) {
            ShowEditor();
        } else {
            HideEditor();
        }
    }
    if (Options_ & goRowSelect) {
        MoveCurrent(Col(), Row(), true);
    }
    Invalidate();
}

void TCustGrid::SetScrollBars(TScrollStyle value) {
    if (value != ScrollBars_) {
        ScrollBars_ = value;
        if (!HasHorzBar(value)) {
            LimitColOffset(0);
        }
        RecreateWnd();
        UpdateScrollRange();
    }
}

void TCustGrid::SetBorderStyle(TBorderStyle value) {
    if (value != BorderStyle_) {
        BorderStyle_ = value;
        RecreateWnd();
    }
}

void TCustGrid::CreateParams(TCreateParams& params) {
    params.Border = BorderStyle_ == bsSingle;
    params.VertScrollBar = HasVertBar(ScrollBars_);
    params.HorzScrollBar = HasHorzBar(ScrollBars_);
}

void TCustGrid::SetRow(std::int32_t value) {
    if (value != Row()) {
        FocusCell(Col(), value, true);
    }
}

TGridRect TCustGrid::Selection() const {
    return {std::min(Current_.X, Anchor_.X), std::min(Current_.Y, Anchor_.Y),
            std::max(Current_.X, Anchor_.X), std::max(Current_.Y, Anchor_.Y)};
}

void TCustGrid::ResetRows(std::int32_t count) {
    TopLeft_.Y = 0;
    // A grid has at least one row, as with the setter.
    RowCount_ = std::max(count, 1);
    UpdateScrollPos();
    Invalidate();
}

// The single place where the counts change.
void TCustGrid::ChangeSize(std::int32_t newColCount, std::int32_t newRowCount) {
    const std::int32_t oldColCount = ColCount_;
    const std::int32_t oldRowCount = RowCount_;
    ColCount_ = newColCount;
    RowCount_ = newRowCount;
    if (FixedCols_ > ColCount_) {
        FixedCols_ = ColCount_ - 1;
    }
    if (FixedRows_ > RowCount_) {
        FixedRows_ = RowCount_ - 1;
    }
    try {
        UpdateCountsAndCurrent();
    } catch (...) {
        ColCount_ = oldColCount;
        RowCount_ = oldRowCount;
        UpdateCountsAndCurrent();
        throw;
    }
    SizeChanged(oldColCount, oldRowCount);
    Invalidate();
}

// Brings the arrays and the current cell in line with the counts.
void TCustGrid::UpdateCountsAndCurrent() {
    if (ColWidths_.Exists()) {
        UpdateExtents(ColWidths_, ColCount_, DefaultColWidth_);
        UpdateExtents(TabStops_, ColCount_, 1);
    }
    if (RowHeights_.Exists()) {
        UpdateExtents(RowHeights_, RowCount_, DefaultRowHeight_);
    }
    TGridCoord newCurrent = Current_;
    newCurrent.Y = std::min(newCurrent.Y, RowCount_ - 1);
    newCurrent.X = std::min(newCurrent.X, ColCount_ - 1);
    if (newCurrent != Current_) {
        MoveCurrent(newCurrent.X, newCurrent.Y, true);
    }
    if (Anchor_ != newCurrent) {
        MoveAnchor(newCurrent);
    }
    Invalidate();
    UpdateScrollRange();
}

void TCustGrid::Initialize() {
    TopLeft_ = {FixedCols_, FixedRows_};
    Current_ = TopLeft_;
    Anchor_ = Current_;
    if (Options_ & goRowSelect) {
        Anchor_.X = ColCount_ - 1;
    }
}

void TCustGrid::SizeChanged(std::int32_t, std::int32_t) {}

void TCustGrid::ColWidthsChanged() {
    UpdateScrollRange();
    UpdateEdit();
}

void TCustGrid::RowHeightsChanged() {
    UpdateScrollRange();
    UpdateEdit();
}

bool TCustGrid::SelectCell(std::int32_t, std::int32_t) {
    return true;
}

void TCustGrid::ColumnMoved(std::int32_t, std::int32_t) {}
void TCustGrid::RowMoved(std::int32_t, std::int32_t) {}

// Nothing in the program inserts or deletes cells; derived grids may.
void TCustGrid::AdjustSize(std::int32_t index, std::int32_t amount, bool rows) {
    if (amount == 0) {
        return;
    }
    const std::int32_t count = rows ? RowCount_ : ColCount_;
    if (static_cast<long>(count) + amount < index) {
        ThrowGridError(STooManyDeleted);
    }
    const std::int32_t oldColCount = ColCount_;
    const std::int32_t oldRowCount = RowCount_;
    if (rows) {
        if (RowHeights_.Exists()) {
            ModifyExtents(RowHeights_, index, amount, DefaultRowHeight_);
        }
        RowCount_ += amount;
    } else {
        if (ColWidths_.Exists()) {
            ModifyExtents(ColWidths_, index, amount, DefaultColWidth_);
            ModifyExtents(TabStops_, index, amount, 1);
        }
        ColCount_ += amount;
    }
    TGridCoord newCurrent = Current_;
    std::int32_t& moved = rows ? newCurrent.Y : newCurrent.X;
    if (moved >= index) {
        moved = (amount < 0 && moved < index - amount) ? index : moved + amount;
    }
    // The cell must stay inside the grid, which may have shrunk below it.
    newCurrent.X = std::clamp(newCurrent.X, 0, ColCount_ - 1);
    newCurrent.Y = std::clamp(newCurrent.Y, 0, RowCount_ - 1);
    FixedCols_ = std::min(FixedCols_, ColCount_ - 1);
    FixedRows_ = std::min(FixedRows_, RowCount_ - 1);
    Invalidate();
    SizeChanged(oldColCount, oldRowCount);
    if (newCurrent != Current_) {
        MoveCurrent(newCurrent.X, newCurrent.Y, true);
    }
}

namespace {

std::vector<int> SizesOf(const TAxis& axis) {
    std::vector<int> sizes;
    for (std::int32_t i = 0; i < axis.Count; ++i) {
        sizes.push_back(axis.Size(i));
    }
    return sizes;
}

} // namespace

std::vector<int> TCustGrid::ColWidthsList() const {
    return SizesOf(Columns());
}

std::vector<int> TCustGrid::RowHeightsList() const {
    return SizesOf(Rows());
}

void TCustGrid::ReadColWidths(const std::vector<int>& widths) {
    const std::int32_t count = std::min<std::int32_t>(ColCount_, widths.size());
    for (std::int32_t i = 0; i < count; ++i) {
        SetColWidths(i, widths[i]);
    }
}

void TCustGrid::ReadRowHeights(const std::vector<int>& heights) {
    const std::int32_t count = std::min<std::int32_t>(RowCount_, heights.size());
    for (std::int32_t i = 0; i < count; ++i) {
        SetRowHeights(i, heights[i]);
    }
}
