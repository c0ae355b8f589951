// Painting: the paint loop, and what the grid marks invalid for it.
#include "grid/CustGrid.h"
#include "grid/InplaceEdit.h"

#include <algorithm>

// Cells come first, then the focus frame of row selection, then the areas no cell covers, and the
// lines of a running drag last so that nothing paints over them.
void TCustGrid::Paint() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    DrawCells(info, Color(), 0);
    // With row selection the frame goes round the whole selection, so it is drawn once here and
    // PaintCell leaves it out.
    if ((Options_ & goRowSelect) && DefaultDrawing && Focused()) {
        const TGridRect selection = Selection();
        Canvas().DrawFocusRect(
            BoxRect(selection.Left, selection.Top, selection.Right, selection.Bottom));
    }
    // The strip below the last row, across the full width; it exists only when the rows end before
    // the window does.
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
    // The top strip takes the full width, corner included, and the left strip starts below it. The
    // minimum stops the strip where the grid ends, if that comes before the fixed boundary.
    canvas.FillRect({0, 0, w, std::min(info.VertFixedBoundary, info.VertGridBoundary)});
    canvas.FillRect({0, info.VertFixedBoundary, info.HorzFixedBoundary, info.VertGridBoundary});
    canvas.Brush.Color = Color();
    canvas.FillRect({info.HorzGridBoundary, info.VertFixedBoundary, w, info.VertGridBoundary});
    canvas.Brush.Color = clBtnShadow;
    if (info.HorzLineWidth > 0) {
        // Starts from the same shifted position as the columns in DrawCells; without ColOffset_
        // the gaps would be painted across the cells.
        ForEachLineGap(Columns(info), info.HorzFixedBoundary - ColOffset_, info.HorzGridBoundary,
                       [&](int x) {
                           canvas.FillRect({x, info.VertFixedBoundary, x + info.HorzLineWidth,
                                            info.VertGridBoundary});
                       });
    }
    if (info.VertLineWidth > 0) {
        ForEachLineGap(Rows(info), info.VertFixedBoundary, info.VertGridBoundary, [&](int y) {
            canvas.FillRect(
                {info.HorzFixedBoundary, y, info.HorzGridBoundary, y + info.VertLineWidth});
        });
    }
}

// The cells from TopLeft, in rows and columns. The loops stop on pixels: the
// boundaries already end at the last cell.
void TCustGrid::DrawCells(const TGridDrawInfo& info, TColor color, TGridDrawState extra) {
    const TCanvas& canvas = Canvas();
    const bool active = IsActiveControl();
    const TGridRect selection = Selection();
    const TAxis cols = Columns(info), rows = Rows(info);
    int y = info.VertFixedBoundary;
    for (std::int32_t row = rows.First; y < info.VertGridBoundary && row < rows.Count; ++row) {
        const int bottom = y + rows.Size(row);
        int x = info.HorzFixedBoundary - ColOffset_;
        for (std::int32_t col = cols.First; x < info.HorzGridBoundary && col < cols.Count; ++col) {
            const TRect rect{x, y, x + cols.Size(col), bottom};
            // Moved on before the visibility test, so a skipped cell still takes up its width. A
            // column 64 wide at x 40 with a line of 1 covers 40 to 104, and the next starts at
            // 105.
            x = rect.Right + cols.LineWidth;
            if (!canvas.RectVisible(rect)) {
                continue;
            }
            TGridDrawState state = extra;
            // Needs the grid to be the active control: without it the current cell is painted like
            // any other selected cell.
            const bool focused = active && col == Current_.X && row == Current_.Y;
            if (focused) {
                state |= gdFocused;
            }
            if (selection.Contains(col, row)) {
                state |= gdSelected;
            }
            PaintCell(col, row, rect, color, state, focused);
        }
        y = bottom + rows.LineWidth;
    }
}

// One cell: the grid's own fill and focus frame around DrawCell.
void TCustGrid::PaintCell(std::int32_t col, std::int32_t row, const TRect& rect, TColor color,
                          TGridDrawState state, bool focused) {
    // The editor covers the current cell.
    if (focused && (Options_ & goEditing) && EditorMode_) {
        // Leaves before the fill and DrawCell, so nothing of the cell is drawn underneath.
        return;
    }
    TCanvas& canvas = Canvas();
    if (DefaultDrawing) {
        canvas.Font = Font();
        canvas.FontColor = FontColor();
        canvas.Brush.Style = bsSolid;
        // The focused cell normally keeps the plain colour, which sets it apart within a
        // selection; goDrawFocusSelected or goRowSelect highlights it too.
        const bool highlight =
            (state & gdSelected) && (!focused || (Options_ & (goDrawFocusSelected | goRowSelect)));
        if (highlight) {
            canvas.Brush.Color = clHighlight;
            canvas.FontColor = clHighlightText;
        } else {
            canvas.Brush.Color = color;
        }
        canvas.FillRect(rect);
    }
    // Called after the fill, with font and colours already set when DefaultDrawing is on, and
    // before the frame, which thus lies on top. Without DefaultDrawing the cell's whole look is
    // left to it.
    DrawCell(col, row, rect, state);
    if (DefaultDrawing && focused && !(Options_ & goRowSelect) &&
        !((Options_ & goEditing) && (Options_ & goAlwaysShowEditor))) {
        canvas.DrawFocusRect(rect);
    }
}

void TCustGrid::InvalidateCell(std::int32_t col, std::int32_t row) {
    InvalidateGridRect({col, row, col, row});
}

void TCustGrid::InvalidateGridRect(const TGridRect& rect) {
    // The line is included so that the gap beside the cells is repainted with them.
    InvalidateRect(GridRectToScreenRect(rect, true));
}

// Repaints only what changed between the two selections.
void TCustGrid::SelectionMoved(const TGridRect& oldSelection) {
    // Both selections are turned into pixels with the present scroll position and sizes, so the
    // old one is placed where its cells are now.
    const TRect oldRect = GridRectToScreenRect(oldSelection, true);
    const TRect newRect = GridRectToScreenRect(Selection(), true);
    const TRect common = IntersectRect(oldRect, newRect);
    // Without overlap there is nothing to spare, and both rectangles are repainted whole.
    if (common.IsEmpty()) {
        InvalidateRect(oldRect);
        InvalidateRect(newRect);
        return;
    }
    const TRect all{std::min(oldRect.Left, newRect.Left), std::min(oldRect.Top, newRect.Top),
                    std::max(oldRect.Right, newRect.Right),
                    std::max(oldRect.Bottom, newRect.Bottom)};
    // Four bands around the common part: left and right at full height, then above and below
    // between them. Growing from 0..20 to 0..60 in height at an equal width leaves the first three
    // empty and repaints only 20..60.
    InvalidateRect({all.Left, all.Top, common.Left, all.Bottom});
    InvalidateRect({common.Right, all.Top, all.Right, all.Bottom});
    InvalidateRect({common.Left, all.Top, common.Right, common.Top});
    InvalidateRect({common.Left, common.Bottom, common.Right, all.Bottom});
}

void TCustGrid::HandleFontChange() {
    // The editor was given its font when it was created, so a later change has to be passed on.
    if (InplaceEdit != nullptr) {
        InplaceEdit->setFont(Font());
    }
    Invalidate();
}

void TCustGrid::HandleCtl3DChange() {
    Invalidate();
}
