#pragma once

// What a row shows of a comparison with a saved read (window/Comparison.h finds
// it; the view only shows it): the change as a mark after the row's texts and
// as a thin bar along the bottom of the row's bar.

#include <cstdint>
#include <string>

struct TRowChange {
    enum TKind : std::uint8_t { None, Changed, New, Gone };
    TKind Kind = None;
    // The shown size now less the same size then: all of it for New, less
    // all of the old for Gone.
    std::int64_t Change = 0;
    // Gone: the size it had, shown as the row's size text.
    std::int64_t OldSize = 0;
};

// The mark: " (+1.2 Gb)", " (−312 Kb)", " (0)", " (new)", " (gone)"; empty
// without a comparison.
std::string ChangeMark(const TRowChange& change);

// The change bar in pixels from the client's left edge: the largest change
// below the top row (`scale`) reaches as far as the longest size bar does
// (55 % of the area), and any change at all shows at least two pixels.
std::int16_t ChangeBarLength(std::int64_t change, std::int64_t scale, int areaWidth);
