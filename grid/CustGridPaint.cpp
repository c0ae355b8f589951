// Painting: the paint loop, and what the grid marks invalid for it.
#include "grid/CustGrid.h"
#include "grid/InplaceEdit.h"

#include <algorithm>

void TCustGrid::Paint() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    DrawCells(LeftCol(), TopRow(), info.HorzFixedBoundary - ColOffset_, info.VertFixedBoundary,
              info.HorzGridBoundary, info.VertGridBoundary, Color(), 0);
    if ((Options_ & goRowSelect) && DefaultDrawing && Focused()) {
        const TGridRect selection = Selection();
        Canvas().DrawFocusRect(
            BoxRect(selection.Left, selection.Top, selection.Right, selection.Bottom));
    }
    if (info.VertGridBoundary < info.VertGridExtent) {
        Canvas().Brush.Color = Color();
        Canvas().Brush.Style = bsSolid;
        Canvas().FillRect({0, info.VertGridBoundary, info.HorzGridExtent, info.VertGridExtent});
    }
    PaintUncoveredAreas(info);
    DrawMoveAndSizingLines(info);
}

// The grid draws no fixed cells and no lines; what would show there is
// whatever the window held before, so those areas get plain colours: the
// fixed cells FixedColor, the line gaps the button shadow, the area right of
// the last column the grid's Color.
void TCustGrid::PaintUncoveredAreas(const TGridDrawInfo& info) {
    TCanvas& canvas = Canvas();
    canvas.Brush.Style = bsSolid;
    const int w = info.HorzGridExtent;
    canvas.Brush.Color = FixedColor;
    canvas.FillRect({0, 0, w, std::min(info.VertFixedBoundary, info.VertGridBoundary)});
    canvas.FillRect({0, info.VertFixedBoundary, info.HorzFixedBoundary, info.VertGridBoundary});
    canvas.Brush.Color = Color();
    canvas.FillRect({info.HorzGridBoundary, info.VertFixedBoundary, w, info.VertGridBoundary});
    canvas.Brush.Color = clBtnShadow;
    if (info.HorzLineWidth > 0) {
        int x = info.HorzFixedBoundary - ColOffset_;
        for (std::int32_t col = LeftCol(); col < ColCount_ && x < info.HorzGridBoundary; ++col) {
            x += ColWidths(col);
            canvas.FillRect(
                {x, info.VertFixedBoundary, x + info.HorzLineWidth, info.VertGridBoundary});
            x += info.HorzLineWidth;
        }
    }
    if (info.VertLineWidth > 0) {
        int y = info.VertFixedBoundary;
        for (std::int32_t row = TopRow(); row < RowCount_ && y < info.VertGridBoundary; ++row) {
            y += RowHeights(row);
            canvas.FillRect(
                {info.HorzFixedBoundary, y, info.HorzGridBoundary, y + info.VertLineWidth});
            y += info.VertLineWidth;
        }
    }
}

// The loops stop on pixels: the boundaries already end at the last cell.
void TCustGrid::DrawCells(std::int32_t col0, std::int32_t row0, int startX, int startY, int stopX,
                          int stopY, TColor color, TGridDrawState extra) {
    TCanvas& canvas = Canvas();
    const bool active = IsActiveControl();
    const TGridRect selection = Selection();
    int y = startY;
    for (std::int32_t row = row0; y < stopY && row < RowCount_; ++row) {
        const int bottom = y + RowHeights(row);
        int x = startX;
        for (std::int32_t col = col0; x < stopX && col < ColCount_; ++col) {
            const int right = x + ColWidths(col);
            const TRect rect{x, y, right, bottom};
            x = right + (Options_ & (goFixedVertLine | goVertLine) ? GridLineWidth_ : 0);
            if (!canvas.RectVisible(rect)) {
                continue;
            }
            TGridDrawState state = extra;
            const bool focused = active && col == Current_.X && row == Current_.Y;
            if (focused) {
                state |= gdFocused;
            }
            if (selection.Contains(col, row)) {
                state |= gdSelected;
            }
            // The editor covers the current cell.
            if (focused && (Options_ & goEditing) && EditorMode_) {
                continue;
            }
            if (DefaultDrawing) {
                canvas.Font = Font();
                canvas.FontColor = FontColor();
                canvas.Brush.Style = bsSolid;
                const bool highlight =
                    (state & gdSelected) &&
                    (!focused || (Options_ & (goDrawFocusSelected | goRowSelect)));
                if (highlight) {
                    canvas.Brush.Color = clHighlight;
                    canvas.FontColor = clHighlightText;
                } else {
                    canvas.Brush.Color = color;
                }
                canvas.FillRect(rect);
            }
            DrawCell(col, row, rect, state);
            if (DefaultDrawing && focused && !(Options_ & goRowSelect) &&
                !((Options_ & goEditing) && (Options_ & goAlwaysShowEditor))) {
                canvas.DrawFocusRect(rect);
            }
        }
        y = bottom + (Options_ & (goFixedHorzLine | goHorzLine) ? GridLineWidth_ : 0);
    }
}

void TCustGrid::InvalidateCell(std::int32_t col, std::int32_t row) {
    InvalidateGridRect({col, row, col, row});
}

void TCustGrid::InvalidateGridRect(const TGridRect& rect) {
    InvalidateRect(GridRectToScreenRect(rect, true));
}

// Repaints only what changed between the two selections.
void TCustGrid::SelectionMoved(const TGridRect& oldSelection) {
    const TRect oldRect = GridRectToScreenRect(oldSelection, true);
    const TRect newRect = GridRectToScreenRect(Selection(), true);
    const TRect common = IntersectRect(oldRect, newRect);
    if (common.IsEmpty()) {
        InvalidateRect(oldRect);
        InvalidateRect(newRect);
        return;
    }
    const TRect all{std::min(oldRect.Left, newRect.Left), std::min(oldRect.Top, newRect.Top),
                    std::max(oldRect.Right, newRect.Right),
                    std::max(oldRect.Bottom, newRect.Bottom)};
    InvalidateRect({all.Left, all.Top, common.Left, all.Bottom});
    InvalidateRect({common.Right, all.Top, all.Right, all.Bottom});
    InvalidateRect({common.Left, all.Top, common.Right, common.Top});
    InvalidateRect({common.Left, common.Bottom, common.Right, all.Bottom});
}

void TCustGrid::HandleFontChange() {
    if (InplaceEdit != nullptr) {
        InplaceEdit->setFont(Font());
    }
    Invalidate();
}

void TCustGrid::HandleCtl3DChange() {
    Invalidate();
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
