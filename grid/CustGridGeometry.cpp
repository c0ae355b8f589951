// The geometry of the grid: where cells are on screen and which cell lies
// under a point. Each computation works on one axis at a time; columns and
// rows follow the same rules.
#include "grid/CustGrid.h"

#include <algorithm>
#include <functional>

namespace {

// One axis of the grid as the geometry sees it.
struct TAxis {
    std::int32_t Count;
    std::int32_t FixedCount;
    std::int32_t First; // first visible scrolling index
    int LineWidth;
    std::function<int(std::int32_t)> Size;
};

int FixedBoundary(const TAxis& axis) {
    int boundary = 0;
    for (std::int32_t i = 0; i < axis.FixedCount; ++i) {
        boundary += axis.Size(i) + axis.LineWidth;
    }
    return boundary;
}

struct TAxisExtent {
    int GridBoundary;
    std::int32_t LastFullVisible;
    int FullVisBoundary;
};

// A cell counts as fully visible when its far edge, not counting its own
// line gap, lies inside the extent.
TAxisExtent VisibleExtent(const TAxis& axis, int fixedBoundary, int extent) {
    TAxisExtent result{fixedBoundary, axis.First, fixedBoundary};
    for (std::int32_t i = axis.First; i < axis.Count; ++i) {
        result.GridBoundary += axis.Size(i) + axis.LineWidth;
        if (result.GridBoundary > extent + axis.LineWidth) {
            result.GridBoundary = extent;
            break;
        }
        result.LastFullVisible = i;
        result.FullVisBoundary = result.GridBoundary;
    }
    return result;
}

// The smallest first index that still shows the cell at coord completely.
std::int32_t MaxFirst(const TAxis& axis, std::int32_t coord, int extent, int fixedBoundary) {
    int line = extent + axis.LineWidth;
    std::int32_t result = coord;
    for (std::int32_t i = coord; i >= axis.FixedCount; --i) {
        line -= axis.Size(i) + axis.LineWidth;
        if (line < fixedBoundary) {
            break;
        }
        result = i;
    }
    return result;
}

// The cell under a pixel; beyond the last cell, the last one; -1 when there
// is nothing to scan.
std::int32_t CoordFromPixel(const TAxis& axis, int pos, int fixedBoundary) {
    std::int32_t first = axis.First, end = axis.Count;
    int line = fixedBoundary;
    if (pos < fixedBoundary) {
        first = 0;
        end = axis.FixedCount;
        line = 0;
    }
    std::int32_t result = -1;
    for (std::int32_t i = first; i < end; ++i) {
        result = i;
        line += axis.Size(i) + axis.LineWidth;
        if (pos < line) {
            break;
        }
    }
    return result;
}

// Where a cell starts on screen; 0 when it is scrolled out or starts beyond
// the extent.
int Position(const TAxis& axis, std::int32_t c, int fixedBoundary, int extent) {
    if (c >= axis.FixedCount && c < axis.First) {
        return 0;
    }
    std::int32_t from = 0;
    int sum = 0;
    if (c >= axis.FixedCount) {
        from = axis.First;
        sum = fixedBoundary;
    }
    for (std::int32_t i = from; i < c; ++i) {
        sum += axis.Size(i) + axis.LineWidth;
        if (sum > extent) {
            return 0;
        }
    }
    return sum;
}

// The screen span of the cells low..high on one axis; false when none of
// them is on screen.
bool ScreenSpan(const TAxis& axis, std::int32_t low, std::int32_t high, std::int32_t lastFull,
                int fixedBoundary, int extent, bool includeLine, int& start, int& end) {
    if (low >= axis.FixedCount && low < axis.First) {
        if (high < axis.First) {
            return false;
        }
        low = axis.First;
    }
    if (high > lastFull) {
        high = lastFull;
        if (high < axis.Count - 1) {
            ++high;
            if (Position(axis, high, fixedBoundary, extent) == 0) {
                --high;
            }
        }
    }
    start = Position(axis, low, fixedBoundary, extent);
    const int highPosition = Position(axis, high, fixedBoundary, extent);
    end = highPosition != 0 ? highPosition + axis.Size(high) : start + axis.Size(low);
    end = std::min(end, extent);
    if (includeLine) {
        end += axis.LineWidth;
    }
    return true;
}

TAxis Columns(const TCustGrid& grid, int lineWidth) {
    return {grid.ColCount(), grid.FixedCols(), grid.LeftCol(), lineWidth,
            [&grid](std::int32_t i) { return grid.ColWidths(i); }};
}

TAxis Rows(const TCustGrid& grid, int lineWidth) {
    return {grid.RowCount(), grid.FixedRows(), grid.TopRow(), lineWidth,
            [&grid](std::int32_t i) { return grid.RowHeights(i); }};
}

} // namespace

void TCustGrid::CalcFixedInfo(TGridDrawInfo& info) const {
    info.HorzLineWidth = (Options_ & (goFixedVertLine | goVertLine)) ? GridLineWidth_ : 0;
    info.VertLineWidth = (Options_ & (goFixedHorzLine | goHorzLine)) ? GridLineWidth_ : 0;
    info.HorzFixedBoundary = FixedBoundary(Columns(*this, info.HorzLineWidth));
    info.VertFixedBoundary = FixedBoundary(Rows(*this, info.VertLineWidth));
}

void TCustGrid::CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const {
    CalcFixedInfo(info);
    info.VertGridExtent = height;
    info.HorzGridExtent = width;
    const TAxisExtent cols =
        VisibleExtent(Columns(*this, info.HorzLineWidth), info.HorzFixedBoundary, width);
    info.HorzGridBoundary = cols.GridBoundary;
    info.LastFullVisibleCol = cols.LastFullVisible;
    info.HorzFullVisBoundary = cols.FullVisBoundary;
    const TAxisExtent rows =
        VisibleExtent(Rows(*this, info.VertLineWidth), info.VertFixedBoundary, height);
    info.VertGridBoundary = rows.GridBoundary;
    info.LastFullVisibleRow = rows.LastFullVisible;
    info.VertFullVisBoundary = rows.FullVisBoundary;
}

void TCustGrid::CalcDrawInfo(TGridDrawInfo& info) const {
    CalcDrawInfoXY(info, ClientWidth(), ClientHeight());
}

TGridCoord TCustGrid::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const {
    return {MaxFirst(Columns(*this, info.HorzLineWidth), coord.X, info.HorzGridExtent,
                     info.HorzFixedBoundary),
            MaxFirst(Rows(*this, info.VertLineWidth), coord.Y, info.VertGridExtent,
                     info.VertFixedBoundary)};
}

TGridCoord TCustGrid::CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info) const {
    TGridCoord result{CoordFromPixel(Columns(*this, info.HorzLineWidth), x, info.HorzFixedBoundary),
                      CoordFromPixel(Rows(*this, info.VertLineWidth), y, info.VertFixedBoundary)};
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
    if (rect.Left > rect.Right || rect.Top > rect.Bottom) {
        return {};
    }
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (info.LastFullVisibleCol + 1 < rect.Left || info.LastFullVisibleRow + 1 < rect.Top) {
        return {};
    }
    TRect screen;
    if (!ScreenSpan(Columns(*this, info.HorzLineWidth), rect.Left, rect.Right,
                    info.LastFullVisibleCol, info.HorzFixedBoundary, info.HorzGridExtent,
                    includeLine, screen.Left, screen.Right) ||
        !ScreenSpan(Rows(*this, info.VertLineWidth), rect.Top, rect.Bottom, info.LastFullVisibleRow,
                    info.VertFixedBoundary, info.VertGridExtent, includeLine, screen.Top,
                    screen.Bottom)) {
        return {};
    }
    return screen;
}

TRect TCustGrid::BoxRect(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) const {
    return GridRectToScreenRect({left, top, right, bottom}, false);
}

TRect TCustGrid::CellRect(std::int32_t col, std::int32_t row) const {
    return BoxRect(col, row, col, row);
}
