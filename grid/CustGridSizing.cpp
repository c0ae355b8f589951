// Dragging the boundary of a row or column to a new size, and dragging a row
// or column to a new place: the press that starts it, the line that follows
// the mouse, and the release that makes the change.
#include "grid/CustGrid.h"

#include <algorithm>

// Whether a point lies on a boundary that may be dragged: one in the fixed
// row (column widths) or in the fixed column (row heights). The walk ends at
// the client area.
TCustGrid::TSizingState TCustGrid::CalcSizingState(int x, int y, const TGridDrawInfo& info) const {
    auto sizing = [](TGridState state, const std::optional<TBoundaryHit>& hit, int point) {
        return hit ? TSizingState{state, hit->Index, hit->Pos, hit->Pos - point} : TSizingState{};
    };
    if (!(Options_ & (goColSizing | goRowSizing))) {
        return {};
    }
    if (x > info.HorzFixedBoundary && (Options_ & goColSizing) && y < info.VertFixedBoundary) {
        TAxis cols = Columns(info);
        cols.Extent = ClientWidth();
        return sizing(gsColSizing, BoundaryAt(cols, x, true), x);
    }
    if (y > info.VertFixedBoundary && (Options_ & goRowSizing) && x < info.HorzFixedBoundary) {
        TAxis rows = Rows(info);
        rows.Extent = ClientHeight();
        return sizing(gsRowSizing, BoundaryAt(rows, y, false), y);
    }
    return {};
}

bool TCustGrid::StartSizing(int x, int y, const TGridDrawInfo& info) {
    const TSizingState sizing = CalcSizingState(x, y, info);
    if (sizing.State == gsNormal) {
        return false;
    }
    GridState_ = sizing.State;
    SizingIndex = sizing.Index;
    SizingPos = sizing.Pos;
    SizingOfs = sizing.Ofs;
    ToggleSizingLine(info);
    return true;
}

// A press on a fixed cell picks up the row (in the fixed columns) or the
// column (in the fixed rows) it belongs to.
bool TCustGrid::StartMoving(const TGridCoord& cell) {
    if ((Options_ & goRowMoving) && cell.X >= 0 && cell.X < FixedCols_ && cell.Y >= FixedRows_) {
        GridState_ = gsRowMoving;
        MoveIndex = MovePos = cell.Y;
    } else if ((Options_ & goColMoving) && cell.Y >= 0 && cell.Y < FixedRows_ &&
               cell.X >= FixedCols_) {
        GridState_ = gsColMoving;
        MoveIndex = MovePos = cell.X;
    } else {
        return false;
    }
    Update();
    ToggleMoveLine();
    return true;
}

void TCustGrid::DragSizingLine(int x, int y, const TGridDrawInfo& info) {
    ToggleSizingLine(info);
    SizingPos = (GridState_ == gsRowSizing ? y : x) + SizingOfs;
    ToggleSizingLine(info);
}

// The drop place is the cell under the mouse, kept inside the client area.
void TCustGrid::DragMoveLine(int x, int y) {
    const TGridCoord cell = MouseCoord(std::clamp(x, 0, std::max(0, ClientWidth() - 1)),
                                       std::clamp(y, 0, std::max(0, ClientHeight() - 1)));
    const bool rows = GridState_ == gsRowMoving;
    const std::int32_t m = rows ? cell.Y : cell.X;
    if (m != MovePos && m >= (rows ? FixedRows_ : FixedCols_)) {
        ToggleMoveLine();
        MovePos = m;
        ToggleMoveLine();
    }
}

// The new size reaches from the start of the cell to the sizing line; a cell
// is never made narrower than two pixels.
void TCustGrid::FinishSizing() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    ToggleSizingLine(info);
    const bool cols = GridState_ == gsColSizing;
    const TAxis axis = cols ? Columns(info) : Rows(info);
    const int size = SizingPos - (axis.FixedBoundary + Span(axis, axis.First, SizingIndex));
    if (size > 1) {
        if (cols) {
            SetColWidths(SizingIndex, size);
        } else {
            SetRowHeights(SizingIndex, size);
        }
    }
}

void TCustGrid::FinishMoving() {
    ToggleMoveLine();
    if (MoveIndex != MovePos) {
        const std::int32_t low = std::min(MoveIndex, MovePos);
        const std::int32_t high = std::max(MoveIndex, MovePos);
        auto follow = [&](std::int32_t& v) {
            if (v == MoveIndex) {
                v = MovePos;
            } else if (v >= low && v <= high) {
                v += MovePos < MoveIndex ? 1 : -1;
            }
        };
        if (GridState_ == gsColMoving) {
            if (ColWidths_.Exists()) {
                MoveExtent(ColWidths_, MoveIndex, MovePos);
                MoveExtent(TabStops_, MoveIndex, MovePos);
            }
            follow(Current_.X);
            follow(Anchor_.X);
            follow(InplaceCol_);
            ColumnMoved(MoveIndex, MovePos);
            ColWidthsChanged();
        } else {
            if (RowHeights_.Exists()) {
                MoveExtent(RowHeights_, MoveIndex, MovePos);
                RowHeightsChanged();
            }
            follow(Current_.Y);
            follow(Anchor_.Y);
            follow(InplaceRow_);
            RowMoved(MoveIndex, MovePos);
        }
        // The cells changed places.
        Invalidate();
    }
    UpdateEdit();
}

// The sizing and move lines are inverted over the cells, so showing a line
// twice in the same place would remove it; here each line has a shown state
// and the paint loop inverts it over freshly painted cells.

TRect TCustGrid::SizingLineRect(const TGridDrawInfo& info) const {
    if (GridState_ == gsRowSizing) {
        return {0, SizingPos, info.HorzGridBoundary, SizingPos + 1};
    }
    return {SizingPos, 0, SizingPos + 1, info.VertGridBoundary};
}

TRect TCustGrid::MoveLineRect() const {
    const bool rows = GridState_ == gsRowMoving;
    const TRect cell = rows ? CellRect(0, MovePos) : CellRect(MovePos, 0);
    if (rows) {
        const int y = MovePos > MoveIndex ? cell.Bottom : cell.Top;
        return {0, y - 2, ClientWidth(), y + 3};
    }
    const int x = MovePos > MoveIndex ? cell.Right : cell.Left;
    return {x - 2, 0, x + 3, ClientHeight()};
}

void TCustGrid::ToggleSizingLine(const TGridDrawInfo& info) {
    SizingLine = !SizingLine;
    InvalidateRect(SizingLineRect(info));
}

void TCustGrid::ToggleMoveLine() {
    MoveLine = !MoveLine;
    InvalidateRect(MoveLineRect());
}

void TCustGrid::DrawMoveAndSizingLines(const TGridDrawInfo& info) {
    TCanvas& canvas = Canvas();
    const TPen saved = canvas.Pen;
    canvas.Pen.Mode = pmXor;
    canvas.Pen.Style = psDot;
    canvas.Pen.Color = clWhite;
    if (SizingLine) {
        const TRect line = SizingLineRect(info);
        canvas.Pen.Width = 1;
        canvas.MoveTo(line.Left, line.Top);
        if (GridState_ == gsRowSizing) {
            canvas.LineTo(line.Right, line.Top);
        } else {
            canvas.LineTo(line.Left, line.Bottom);
        }
    }
    if (MoveLine) {
        const TRect line = MoveLineRect();
        canvas.Pen.Width = 5;
        if (GridState_ == gsRowMoving) {
            canvas.MoveTo(0, line.Top + 2);
            canvas.LineTo(line.Right, line.Top + 2);
        } else {
            canvas.MoveTo(line.Left + 2, 0);
            canvas.LineTo(line.Left + 2, line.Bottom);
        }
    }
    canvas.Pen = saved;
}
