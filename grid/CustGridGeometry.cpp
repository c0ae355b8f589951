// The geometry of the grid: where cells are on screen and which cell lies
// under a point. Each computation works on one axis at a time (grid/GridAxis)
// and the draw info holds the results of both.
#include "grid/CustGrid.h"

#include <algorithm>
#include <optional>

// Fills in only what does not depend on a draw info; the overload taking one adds line width,
// fixed boundary and extent.
TAxis TCustGrid::Columns() const {
    TAxis axis;
    axis.Count = ColCount_;
    axis.FixedCount = FixedCols_;
    axis.First = TopLeft_.X;
    axis.OwnSizes = ColWidths_.Data();
    // The smaller count keeps readers inside both the grid and the stored widths: with 5 columns
    // and 3 stored widths it is 3.
    axis.OwnCount = std::min(ColCount_, ColWidths_.Count());
    axis.DefaultSize = DefaultColWidth_;
    return axis;
}

TAxis TCustGrid::Rows() const {
    TAxis axis;
    axis.Count = RowCount_;
    axis.FixedCount = FixedRows_;
    axis.First = TopLeft_.Y;
    axis.OwnSizes = RowHeights_.Data();
    axis.OwnCount = std::min(RowCount_, RowHeights_.Count());
    axis.DefaultSize = DefaultRowHeight_;
    return axis;
}

// The values are copied at the time of the call, so an axis taken before a later stage has filled
// info does not see that stage's results. Build a new axis after each stage.
TAxis TCustGrid::Columns(const TGridDrawInfo& info) const {
    TAxis axis = Columns();
    axis.LineWidth = info.HorzLineWidth;
    axis.FixedBoundary = info.HorzFixedBoundary;
    axis.Extent = info.HorzGridExtent;
    return axis;
}

TAxis TCustGrid::Rows(const TGridDrawInfo& info) const {
    TAxis axis = Rows();
    axis.LineWidth = info.VertLineWidth;
    axis.FixedBoundary = info.VertFixedBoundary;
    axis.Extent = info.VertGridExtent;
    return axis;
}

void TCustGrid::CalcFixedInfo(TGridDrawInfo& info) const {
    // Line widths are set before the boundaries, since Columns(info) and Rows(info) carry them
    // into FixedBoundary. Either of the two options is enough to give every gap on the axis its
    // width.
    info.HorzLineWidth = (Options_ & (goFixedVertLine | goVertLine)) ? GridLineWidth_ : 0;
    info.VertLineWidth = (Options_ & (goFixedHorzLine | goHorzLine)) ? GridLineWidth_ : 0;
    info.HorzFixedBoundary = FixedBoundary(Columns(info));
    info.VertFixedBoundary = FixedBoundary(Rows(info));
}

// Works in stages: line widths and fixed boundaries, then the extents, then the visible range,
// which is computed from an axis holding all of these. The size is a parameter, so the layout can
// be computed for a size other than the client area.
void TCustGrid::CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const {
    CalcFixedInfo(info);
    info.VertGridExtent = height;
    info.HorzGridExtent = width;
    const TAxisExtent cols = VisibleExtent(Columns(info));
    info.HorzGridBoundary = cols.GridBoundary;
    info.LastFullVisibleCol = cols.LastFullVisible;
    info.HorzFullVisBoundary = cols.FullVisBoundary;
    const TAxisExtent rows = VisibleExtent(Rows(info));
    info.VertGridBoundary = rows.GridBoundary;
    info.LastFullVisibleRow = rows.LastFullVisible;
    info.VertFullVisBoundary = rows.FullVisBoundary;
}

void TCustGrid::CalcDrawInfo(TGridDrawInfo& info) const {
    CalcDrawInfoXY(info, ClientWidth(), ClientHeight());
}

// The axes are independent: each component is the first cell MaxFirst gives for that axis of
// coord.
TGridCoord TCustGrid::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const {
    return {MaxFirst(Columns(info), coord.X), MaxFirst(Rows(info), coord.Y)};
}

TGridCoord TCustGrid::CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info) const {
    TGridCoord result{CoordFromPixel(Columns(info), x), CoordFromPixel(Rows(info), y)};
    // A point that misses on one axis misses altogether: column 3 with row -1 becomes (-1, -1), so
    // callers may test either component.
    if (result.Y == -1) {
        result.X = -1;
    } else if (result.X == -1) {
        result.Y = -1;
    }
    return result;
}

TGridCoord TCustGrid::MouseCoord(int x, int y) const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return CalcCoordFromPoint(x, y, info);
}

TRect TCustGrid::GridRectToScreenRect(TGridRect rect, bool includeLine) const {
    // An inverted range means no cells and gives an empty rectangle.
    if (rect.Left > rect.Right || rect.Top > rect.Bottom) {
        return {};
    }
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // One cell past the last fully visible one may still show in part. With column 6 the last full
    // one, a range starting at 7 goes on and one starting at 8 gives an empty rectangle.
    if (info.LastFullVisibleCol + 1 < rect.Left || info.LastFullVisibleRow + 1 < rect.Top) {
        return {};
    }
    const std::optional<TScreenSpan> cols =
        ScreenSpan(Columns(info), rect.Left, rect.Right, info.LastFullVisibleCol, includeLine);
    // Rows are looked up only when the columns gave a span, so the single test of rows below also
    // guarantees that cols holds a value.
    const std::optional<TScreenSpan> rows =
        cols ? ScreenSpan(Rows(info), rect.Top, rect.Bottom, info.LastFullVisibleRow, includeLine)
             : std::nullopt;
    if (!rows) {
        return {};
    }
    return {cols->Start, rows->Start, cols->End, rows->End};
}

TRect TCustGrid::BoxRect(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) const {
    return GridRectToScreenRect({left, top, right, bottom}, false);
}

TRect TCustGrid::CellRect(std::int32_t col, std::int32_t row) const {
    return BoxRect(col, row, col, row);
}
