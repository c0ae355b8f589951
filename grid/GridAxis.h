#pragma once

#include <cstdint>
#include <optional>

// One axis of the grid, its columns or its rows, as every formula that walks
// cells sees it. Each formula is written once for both axes.
//
// An axis is taken from the grid for one computation and not kept: it
// points into the grid's own sizes.
struct TAxis {
    std::int32_t Count = 0;
    std::int32_t FixedCount = 0;
    std::int32_t First = 0; // first visible scrolling index
    int LineWidth = 0;
    int FixedBoundary = 0; // end of the fixed cells, line gaps included
    int Extent = 0;        // pixels the area has on this axis
    const std::int16_t* OwnSizes = nullptr;
    std::int32_t OwnCount = 0; // own sizes that belong to cells
    int DefaultSize = 0;

    int Size(std::int32_t i) const { return i >= 0 && i < OwnCount ? OwnSizes[i] : DefaultSize; }
};

// The pixels from the start of cell from to the start of cell to (from <= to),
// line gaps included.
int Span(const TAxis& axis, std::int32_t from, std::int32_t to);

// The same, or none as soon as the sum exceeds limit: a walk that would leave
// the screen stops there.
std::optional<int> SpanWithin(const TAxis& axis, std::int32_t from, std::int32_t to, int limit);

// The end of the fixed cells, line gaps included.
int FixedBoundary(const TAxis& axis);

struct TAxisExtent {
    int GridBoundary;
    std::int32_t LastFullVisible;
    int FullVisBoundary;
};

// How far the cells from First reach into the extent. A cell counts as fully
// visible when its far edge, not counting its own line gap, lies inside.
TAxisExtent VisibleExtent(const TAxis& axis);

// The smallest first index that still shows the cell at coord completely.
std::int32_t MaxFirst(const TAxis& axis, std::int32_t coord);

// The cell under a pixel; beyond the last cell, the last one; -1 when there
// is nothing to scan.
std::int32_t CoordFromPixel(const TAxis& axis, int pos);

// Where a cell starts on screen; 0 when it is scrolled out or starts beyond
// the extent.
int Position(const TAxis& axis, std::int32_t c);

struct TScreenSpan {
    int Start;
    int End;
};

// The screen span of the cells low..high; none when none of them is on screen.
std::optional<TScreenSpan> ScreenSpan(const TAxis& axis, std::int32_t low, std::int32_t high,
                                      std::int32_t lastFull, bool includeLine);

// How far the picture moves when the first cell goes from one index to
// another: negative when it moves forward; none when the move is farther
// than the visible pixels.
std::optional<int> Shift(const TAxis& axis, std::int32_t from, std::int32_t to, int visible);

// A cell boundary that lies under a pixel and may be dragged.
struct TBoundaryHit {
    std::int32_t Index; // the cell that ends there
    int Pos;            // where the boundary is
};

// The boundary within grabbing distance of pos, walking the visible cells.
// With farEdge, the far edge of the area counts as the boundary of the last
// cell examined.
std::optional<TBoundaryHit> BoundaryAt(const TAxis& axis, int pos, bool farEdge);

// Calls gap(start) for the line gap after each cell from First whose gap
// starts before stop; the first cell starts at start.
template <class Gap> void ForEachLineGap(const TAxis& axis, int start, int stop, Gap&& gap) {
    for (std::int32_t i = axis.First; i < axis.Count && start < stop; ++i) {
        start += axis.Size(i);
        gap(start);
        start += axis.LineWidth;
    }
}
