// The walks over the cells of one axis; columns and rows follow the same
// rules.
#include "grid/GridAxis.h"

#include <algorithm>

int Span(const TAxis& axis, std::int32_t from, std::int32_t to) {
    int sum = 0;
    for (std::int32_t i = from; i < to; ++i) {
        sum += axis.Size(i) + axis.LineWidth;
    }
    return sum;
}

std::optional<int> SpanWithin(const TAxis& axis, std::int32_t from, std::int32_t to, int limit) {
    int sum = 0;
    for (std::int32_t i = from; i < to; ++i) {
        sum += axis.Size(i) + axis.LineWidth;
        // A sum equal to the limit is still accepted.
        if (sum > limit) {
            return std::nullopt;
        }
    }
    return sum;
}

int FixedBoundary(const TAxis& axis) {
    return Span(axis, 0, axis.FixedCount);
}

TAxisExtent VisibleExtent(const TAxis& axis) {
    TAxisExtent result{axis.FixedBoundary, axis.First, axis.FixedBoundary};
    for (std::int32_t i = axis.First; i < axis.Count; ++i) {
        result.GridBoundary += axis.Size(i) + axis.LineWidth;
        // The last cell's line may fall outside. Four 24-pixel cells with 1-pixel lines end at
        // 100, yet all count as fully visible in an extent of 99 when there are no fixed cells.
        if (result.GridBoundary > axis.Extent + axis.LineWidth) {
            result.GridBoundary = axis.Extent;
            break;
        }
        result.LastFullVisible = i;
        result.FullVisBoundary = result.GridBoundary;
    }
    return result;
}

// Walks backwards from coord, using up the room between the fixed cells and the extent. With the
// 24-pixel cells, 1-pixel lines and extent of 99, coord 9 leaves 75, 50, 25 and 0, so the result
// is 6. A cell too large to fit yields coord itself.
std::int32_t MaxFirst(const TAxis& axis, std::int32_t coord) {
    int line = axis.Extent + axis.LineWidth;
    std::int32_t result = coord;
    for (std::int32_t i = coord; i >= axis.FixedCount; --i) {
        line -= axis.Size(i) + axis.LineWidth;
        if (line < axis.FixedBoundary) {
            break;
        }
        result = i;
    }
    return result;
}

std::int32_t CoordFromPixel(const TAxis& axis, int pos) {
    std::int32_t first = axis.First, end = axis.Count;
    int line = axis.FixedBoundary;
    // Fixed cells do not scroll, so a pixel among them is searched from cell 0 instead of First.
    if (pos < axis.FixedBoundary) {
        first = 0;
        end = axis.FixedCount;
        line = 0;
    }
    std::int32_t result = -1;
    for (std::int32_t i = first; i < end; ++i) {
        result = i;
        line += axis.Size(i) + axis.LineWidth;
        // The line after a cell belongs to that cell.
        if (pos < line) {
            break;
        }
    }
    return result;
}

int Position(const TAxis& axis, std::int32_t c) {
    if (c >= axis.FixedCount && c < axis.First) {
        return 0;
    }
    const bool fixed = c < axis.FixedCount;
    const int start = fixed ? 0 : axis.FixedBoundary;
    // The walk starts at cell 0 for a fixed cell and at First for a scrolling one, and gives up
    // once the start lies past the extent.
    const std::optional<int> span =
        SpanWithin(axis, fixed ? 0 : axis.First, c, axis.Extent - start);
    return span ? start + *span : 0;
}

std::optional<TScreenSpan> ScreenSpan(const TAxis& axis, std::int32_t low, std::int32_t high,
                                      std::int32_t lastFull, bool includeLine) {
    if (low >= axis.FixedCount && low < axis.First) {
        if (high < axis.First) {
            return std::nullopt;
        }
        low = axis.First;
    }
    if (high > lastFull) {
        high = lastFull;
        // One more cell is added if it at least starts on screen, so a partly visible cell is
        // included.
        if (high < axis.Count - 1) {
            ++high;
            if (Position(axis, high) == 0) {
                --high;
            }
        }
    }
    TScreenSpan span{Position(axis, low), 0};
    const int highPosition = Position(axis, high);
    // Position 0 can mean off screen, but is also the true start of cell 0. In both cases the end
    // is taken from the low cell.
    span.End = highPosition != 0 ? highPosition + axis.Size(high) : span.Start + axis.Size(low);
    span.End = std::min(span.End, axis.Extent);
    if (includeLine) {
        span.End += axis.LineWidth;
    }
    return span;
}

std::optional<int> Shift(const TAxis& axis, std::int32_t from, std::int32_t to, int visible) {
    const std::optional<int> span =
        SpanWithin(axis, std::min(from, to), std::max(from, to), visible);
    if (!span) {
        return std::nullopt;
    }
    // Going from 3 to 5 over 64-pixel cells with 1-pixel lines gives -130, or none if just 120
    // pixels are visible.
    return to > from ? -*span : *span;
}

std::optional<TBoundaryHit> BoundaryAt(const TAxis& axis, int pos, bool farEdge) {
    // A thin line is hard to hit: the zone is at least 7 pixels, centred on it.
    int range = axis.LineWidth, back = 0;
    if (range < 7) {
        range = 7;
        back = (7 - axis.LineWidth) / 2;
    }
    int line = axis.FixedBoundary;
    std::int32_t examined = -1;
    for (std::int32_t i = axis.First; i < axis.Count; ++i) {
        examined = i;
        line += axis.Size(i);
        if (line > axis.Extent) {
            break;
        }
        // For a 1-pixel line the zone runs from 3 pixels before the cell's end to 4 after it.
        // Where zones overlap, the earlier cell wins.
        if (line - back <= pos && pos <= line - back + range) {
            return TBoundaryHit{i, line};
        }
        line += axis.LineWidth;
    }
    // The examined cell may be cut off by the extent, leaving its real end out of reach; the edge
    // of the area then serves as its boundary.
    if (farEdge && examined >= 0 && axis.Extent - back <= pos && pos <= axis.Extent) {
        return TBoundaryHit{examined, axis.Extent};
    }
    return std::nullopt;
}
