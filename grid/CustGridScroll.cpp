// Moving the current cell, the anchor and the first visible cell, and
// keeping the scroll bars in step with them.
#include "grid/CustGrid.h"
#include "grid/InplaceEdit.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Scroll bar positions run from 0 to this value whatever the number of cells, and LongMulDiv
// converts between the two scales. The horizontal bar of a one-column grid is the exception: its
// positions are plain pixels.
constexpr int ThumbRange = 32767;

// Where a scroll bar notification takes the first visible index of an axis,
// before it is kept inside the grid.
std::int32_t ScrolledFirst(const TAxis& axis, int code, std::uint16_t thumb, bool tracking) {
    const std::int32_t first = axis.First, low = axis.FixedCount;
    // The first index at which the last cell is just fully in view. The thumb's travel is spread
    // over low to high.
    const std::int32_t high = MaxFirst(axis, axis.Count - 1);
    auto fromThumb = [&] {
        // With low 1, high 11 and thumb 16384, the scaled value is (16384 * 10 + 16383) / 32767 =
        // 5, so the result is 6.
        return low +
               static_cast<std::int32_t>(TCustGrid::LongMulDiv(thumb, high - low, ThumbRange));
    };
    switch (code) {
    case scLineUp:
        // Line and page steps may leave the grid by a cell or more. ModifyScrollBar brings the
        // result back into range.
        return first - 1;
    case scLineDown:
        return first + 1;
    case scPageUp:
        // The current first cell becomes the last fully visible one. If five equal cells fit,
        // paging up from 10 gives 6. The minimum step of 1 keeps a cell larger than the view from
        // blocking the way.
        return first - std::max(1, first - MaxFirst(axis, first));
    case scPageDown:
        // Mirror of page up: the last fully visible cell becomes the first. If 6 to 10 are fully
        // visible, the new first is 10.
        return first + std::max(1, VisibleExtent(axis).LastFullVisible - first);
    case scThumbPosition:
        return fromThumb();
    case scThumbTrack:
        // Without tracking the view stays put while the thumb is dragged and moves on
        // scThumbPosition.
        return tracking ? fromThumb() : first;
    case scTop:
        return low;
    case scBottom:
        return high;
    default:
        return first;
    }
}

} // namespace

std::uint32_t TCustGrid::LongMulDiv(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (c == 0) {
        return 0;
    }
    // The product is formed in 64 bits so it cannot overflow, and adding c / 2 rounds to the
    // nearest value: 5 * 32767 / 10 is 16383.5 and gives 16384. A zero divisor, as when no column
    // can scroll, has already returned 0.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) * b + c / 2) / c);
}

// Range check and SelectCell come before any change, so an exception or a refusal leaves the
// current cell, anchor and view as they were.
void TCustGrid::MoveCurrent(std::int32_t col, std::int32_t row, bool moveAnchor) {
    if (col < 0 || row < 0 || col >= ColCount_ || row >= RowCount_) {
        ThrowGridError(SIndexOutOfRange);
    }
    if (!SelectCell(col, row)) {
        return;
    }
    // Taken before Current_ and Anchor_ change, because SelectionMoved needs the selection as it
    // was.
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = Current_;
    Current_ = {col, row};
    if (!(Options_ & goAlwaysShowEditor)) {
        HideEditor();
    }
    // Without goRangeSelect the anchor follows the current cell whatever the caller asks, so the
    // selection cannot grow beyond one cell or, with goRowSelect, one row.
    if (moveAnchor || !(Options_ & goRangeSelect)) {
        Anchor_ = Current_;
        if (Options_ & goRowSelect) {
            Anchor_.X = ColCount_ - 1;
        }
    }
    // In row selection the current cell sits in the first scrolling column and the anchor in the
    // last one, so that the two corners span the full row.
    if (Options_ & goRowSelect) {
        Current_.X = FixedCols_;
    }
    // The view settles before the repaint calls below, so they work with the final TopLeft_.
    ClampInView(Current_);
    SelectionMoved(oldSelection);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(col, row);
}

// Extends the selection by moving its far corner while the current cell stays. When ranges are not
// allowed, or editing is on, it becomes an ordinary move through MoveCurrent, with that method's
// range check and SelectCell call.
void TCustGrid::MoveAnchor(const TGridCoord& coord) {
    if ((Options_ & goRangeSelect) && !(Options_ & goEditing)) {
        const TGridRect oldSelection = Selection();
        Anchor_ = coord;
        if (Options_ & goRowSelect) {
            Anchor_.X = ColCount_ - 1;
        }
        ClampInView(Anchor_);
        SelectionMoved(oldSelection);
    } else {
        MoveCurrent(coord.X, coord.Y, true);
    }
}

void TCustGrid::FocusCell(std::int32_t col, std::int32_t row, bool moveAnchor) {
    MoveCurrent(col, row, moveAnchor);
    UpdateEdit();
    HandleClick();
}

// A cell above or left of the view becomes the first visible one; a cell
// below or right of it the last fully visible one.
void TCustGrid::ClampInView(const TGridCoord& coord) {
    if (!HandleAllocated()) {
        return;
    }
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (coord.X >= LeftCol() && coord.X <= info.LastFullVisibleCol && coord.Y >= TopRow() &&
        coord.Y <= info.LastFullVisibleRow) {
        return;
    }
    const TGridCoord oldTopLeft = TopLeft_;
    const TGridCoord max = CalcMaxTopLeft(coord, info);
    // Pending painting is done while TopLeft_ still matches the screen. TopLeftMoved may shift the
    // existing pixels, and stale ones would be carried along. The two axes are then handled
    // separately, so a cell hidden on one axis scrolls that axis alone.
    Update();
    if (coord.X < LeftCol()) {
        TopLeft_.X = coord.X;
    } else if (coord.X > info.LastFullVisibleCol) {
        TopLeft_.X = max.X;
    }
    if (coord.Y < TopRow()) {
        TopLeft_.Y = coord.Y;
    } else if (coord.Y > info.LastFullVisibleRow) {
        TopLeft_.Y = max.Y;
    }
    TopLeftMoved(oldTopLeft);
}

// Takes the position as given; ModifyScrollBar limits it before calling. An unchanged position
// returns early and costs no repaint.
void TCustGrid::MoveTopLeft(std::int32_t left, std::int32_t top) {
    if (left == TopLeft_.X && top == TopLeft_.Y) {
        return;
    }
    Update();
    const TGridCoord oldTopLeft = TopLeft_;
    TopLeft_ = {left, top};
    TopLeftMoved(oldTopLeft);
}

// Shifts the pixels already on screen and lets Paint fill the uncovered
// strip; a jump farther than the visible area repaints everything.
void TCustGrid::TopLeftMoved(const TGridCoord& oldTopLeft) {
    UpdateScrollPos();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const std::optional<int> dx = Shift(Columns(info), oldTopLeft.X, LeftCol(),
                                        info.HorzGridBoundary - info.HorzFixedBoundary);
    const std::optional<int> dy = dx ? Shift(Rows(info), oldTopLeft.Y, TopRow(),
                                             info.VertGridBoundary - info.VertFixedBoundary)
                                     : std::nullopt;
    if (dx && dy) {
        ScrollData(*dx, *dy);
    } else {
        Invalidate();
    }
    TopLeftChanged();
}

void TCustGrid::ScrollData(int dx, int dy) {
    TGridDrawInfo info;
    CalcFixedInfo(info);
    const int w = ClientWidth(), h = ClientHeight();
    const int fx = info.HorzFixedBoundary, fy = info.VertFixedBoundary;
    // With movement on one axis, a single call carries the fixed cells of the other axis along
    // with the body.
    if (dy == 0) {
        ScrollWindow(dx, 0, {fx, 0, w, h});
    } else if (dx == 0) {
        ScrollWindow(0, dy, {0, fy, w, h});
    } else {
        // Diagonal moves need three bands: the fixed rows slide sideways only, the fixed columns
        // up or down only, and the body both ways. The corner where fixed rows and columns meet
        // stays still.
        ScrollWindow(dx, 0, {fx, 0, w, fy});
        ScrollWindow(0, dy, {0, fy, fx, h});
        ScrollWindow(dx, dy, {fx, fy, w, h});
    }
}

void TCustGrid::TopLeftChanged() {
    if (EditorMode_ && InplaceEdit != nullptr) {
        InplaceEdit->Reposition(CellRect(Col(), Row()));
    }
}

void TCustGrid::UpdateScrollPos() {
    // The ssNone test also keeps this quiet while UpdateScrollRange has ScrollBars_ switched off.
    if (!HandleAllocated() || ScrollBars_ == ssNone) {
        return;
    }
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord max = CalcMaxTopLeft({ColCount_ - 1, RowCount_ - 1}, info);
    auto write = [this](TScrollBarKind bar, std::uint32_t value) {
        // A first row beyond the last one (after the count shrank) shows the
        // thumb at the bottom.
        const int pos = static_cast<int>(std::min<std::uint32_t>(value, ThumbRange));
        if (pos != ScrollPos(bar)) {
            SetScrollPos(bar, pos);
        }
    };
    if (HasHorzBar(ScrollBars_)) {
        write(sbHorizontal,
              ColCount_ == 1 ? static_cast<std::uint32_t>(ColOffset_)
                             : LongMulDiv(LeftCol() - FixedCols_, ThumbRange, max.X - FixedCols_));
    }
    if (HasVertBar(ScrollBars_)) {
        // Held at 0 because a negative difference would become a huge unsigned number and throw
        // the thumb to the far end.
        const std::uint32_t top = static_cast<std::uint32_t>(std::max(TopRow() - FixedRows_, 0));
        const std::uint32_t value = LongMulDiv(top, ThumbRange, RowCount_ - 1 - FixedRows_);
        write(sbVertical, value);
    }
}

// The horizontal range for a client of the given size.
void TCustGrid::SetHorzRange(int width, int height) {
    if (ColCount_ == 1) {
        SetScrollRange(sbHorizontal, 0, MaxColOffset(width));
        return;
    }
    TGridDrawInfo info;
    CalcDrawInfoXY(info, width, height);
    const TGridCoord max = CalcMaxTopLeft({ColCount_ - 1, RowCount_ - 1}, info);
    SetScrollRange(sbHorizontal, 0, FixedCols_ < max.X ? ThumbRange : 0);
    // A wider view can leave the first column farther right than needed. It is pulled back here,
    // and UpdateScrollRange, which kept the old position, calls TopLeftMoved afterwards.
    if (TopLeft_.X > max.X) {
        Update();
        TopLeft_.X = max.X;
    }
}

// Works out the ranges as if no bars were shown, then again for the columns if the client width
// turns out different. ScrollBars_ is put back before the thumb positions are written, since
// UpdateScrollPos does nothing at ssNone.
void TCustGrid::UpdateScrollRange() {
    if (ScrollBars_ == ssNone || !HandleAllocated()) {
        return;
    }
    // The size the client area would have without bars.
    int width = ClientWidth(), height = ClientHeight();
    if (HasHorzBar(ScrollBars_) && ScrollBarShown(sbHorizontal)) {
        height += SystemScrollBarSize(sbHorizontal);
    }
    if (HasVertBar(ScrollBars_) && ScrollBarShown(sbVertical)) {
        width += SystemScrollBarSize(sbVertical);
    }
    const TGridCoord oldTopLeft = TopLeft_;
    const TScrollStyle oldScrollBars = ScrollBars_;
    // Showing or hiding a bar resizes the client area, which would come back here.
    ScrollBars_ = ssNone;
    // The exception is held until ScrollBars_ has been restored; otherwise a failure would leave
    // the grid believing it has no bars.
    std::exception_ptr failure;
    try {
        if (HasHorzBar(oldScrollBars)) {
            SetHorzRange(width, height);
        }
        if (HasVertBar(oldScrollBars)) {
            SetScrollRange(sbVertical, 0, ThumbRange);
        }
        // The vertical bar can take width from the columns. Columns spanning 390 pixels fit a
        // width of 400, but not the 383 left beside a 17-pixel bar, so the horizontal range must
        // be set again.
        if (HasHorzBar(oldScrollBars) && ClientWidth() != width) {
            SetHorzRange(ClientWidth(), ClientHeight());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    ScrollBars_ = oldScrollBars;
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (HasHorzBar(ScrollBars_)) {
        // With more than one column the limit is 0, which clears a pixel offset left from when the
        // grid had a single column.
        LimitColOffset(ColCount_ == 1 ? MaxColOffset(ClientWidth()) : 0);
    }
    UpdateScrollPos();
    if (TopLeft_ != oldTopLeft) {
        TopLeftMoved(oldTopLeft);
    }
}

void TCustGrid::ModifyScrollBar(TScrollBarKind bar, int code, int pos) {
    if (CanFocus() && TabStop()) {
        SetFocus();
    }
    if (bar == sbHorizontal && ColCount_ == 1) {
        ModifyPixelScrollBar(code, pos);
        return;
    }
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord max = CalcMaxTopLeft({ColCount_ - 1, RowCount_ - 1}, info);
    TGridCoord newTopLeft = TopLeft_;
    const std::uint16_t thumb = static_cast<std::uint16_t>(pos);
    const bool tracking = Options_ & goThumbTracking;
    if (bar == sbHorizontal) {
        newTopLeft.X = ScrolledFirst(Columns(info), code, thumb, tracking);
    } else {
        newTopLeft.Y = ScrolledFirst(Rows(info), code, thumb, tracking);
    }
    // Rows may scroll until the last row is the first one.
    if (newTopLeft.X < FixedCols_) {
        newTopLeft.X = FixedCols_;
    } else if (newTopLeft.X > max.X) {
        newTopLeft.X = max.X;
    }
    if (newTopLeft.Y < FixedRows_) {
        newTopLeft.Y = FixedRows_;
    } else if (newTopLeft.Y > RowCount_ - 1) {
        newTopLeft.Y = RowCount_ - 1;
    }
    if (newTopLeft != TopLeft_) {
        MoveTopLeft(newTopLeft.X, newTopLeft.Y);
    }
}

// The horizontal bar of a one-column grid moves the column by pixels.
void TCustGrid::ModifyPixelScrollBar(int code, int pos) {
    const int client = ClientWidth();
    // The canvas must carry the grid's font before "0" is measured, as its width is the line step.
    Canvas().Font = Font();
    const int lineStep = Canvas().TextWidth("0");
    int offset = ColOffset_;
    switch (code) {
    case scLineUp:
        offset -= lineStep;
        break;
    case scLineDown:
        offset += lineStep;
        break;
    case scPageUp:
        offset -= client;
        break;
    case scPageDown:
        offset += client;
        break;
    case scThumbPosition:
        offset = pos;
        break;
    case scThumbTrack:
        if (Options_ & goThumbTracking) {
            offset = pos;
        }
        break;
    case scTop:
        offset = 0;
        break;
    case scBottom:
        offset = ColWidths(0) - client;
        break;
    default:
        break;
    }
    // Also covers scBottom for a column narrower than the client, where the difference is negative
    // and becomes 0.
    offset = std::clamp(offset, 0, MaxColOffset(client));
    if (offset != ColOffset_) {
        const int oldOffset = ColOffset_;
        ColOffset_ = offset;
        // A growing offset moves the picture left: going from 10 to 30 shifts it by -20.
        // ColOffset_ is already updated, so the uncovered strip is painted at the new offset.
        ScrollData(oldOffset - offset, 0);
        InvalidateGridRect({0, 0, 0, FixedRows_});
        Update();
        UpdateScrollPos();
    }
}

int TCustGrid::MaxColOffset(int clientWidth) const {
    // A 300-pixel column in a 200-pixel client can move by 100; one that fits cannot move at all.
    return std::max(0, ColWidths(0) - clientWidth);
}

// An offset the bar can no longer reach would leave the column's far end
// unpainted.
void TCustGrid::LimitColOffset(int maxOffset) {
    if (ColOffset_ > maxOffset) {
        ColOffset_ = maxOffset;
        Invalidate();
    }
}

void TCustGrid::HandleScroll(TScrollBarKind bar, int code, int pos) {
    ModifyScrollBar(bar, code, pos);
}
