/*
 * Holds the plain value types that describe a grid: cell coordinates and blocks, option and state
 * values, and the pixel geometry of what is visible. The flag enums give each value a bit of its
 * own, and the integer aliases beside them hold the combinations, since or-ing two unscoped
 * enumerators yields an integer and not the enum.
 */
#pragma once

#include <cstdint>
#include <ostream>

struct TGridCoord {
    std::int32_t X = 0; // column
    std::int32_t Y = 0; // row
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A block of cells; all four bounds are inside it.
struct TGridRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;

    // Both ends count, so a block with Left and Right at 3 still contains column 3. When Right is
    // less than Left, no column passes and the block contains nothing.
    bool Contains(std::int32_t col, std::int32_t row) const {
        return Left <= col && col <= Right && Top <= row && row <= Bottom;
    }
};

enum TGridOption : std::uint16_t {
    goFixedVertLine = 1 << 0,
    goFixedHorzLine = 1 << 1,
    goVertLine = 1 << 2,
    goHorzLine = 1 << 3,
    goRangeSelect = 1 << 4,
    goDrawFocusSelected = 1 << 5,
    goRowSizing = 1 << 6,
    goColSizing = 1 << 7,
    goRowMoving = 1 << 8,
    goColMoving = 1 << 9,
    goEditing = 1 << 10,
    goTabs = 1 << 11,
    goRowSelect = 1 << 12,
    goAlwaysShowEditor = 1 << 13,
    goThumbTracking = 1 << 14,
};
using TGridOptions = std::uint16_t;

enum TGridDrawStateFlag : std::uint8_t {
    gdSelected = 1 << 0,
    gdFocused = 1 << 1,
    gdFixed = 1 << 2,
};
using TGridDrawState = std::uint8_t;

// These count up from 0 and exclude one another: compare them, never combine them as bits.
enum TGridState : std::uint8_t {
    gsNormal,
    gsSelecting,
    gsRowSizing,
    gsColSizing,
    gsRowMoving,
    gsColMoving,
};

enum TGridScrollDirectionFlag : std::uint8_t {
    sdLeft = 1 << 0,
    sdRight = 1 << 1,
    sdUp = 1 << 2,
    sdDown = 1 << 3,
};
using TGridScrollDirection = std::uint8_t;

// The geometry of the visible cells, computed afresh for painting, hit
// testing and scrolling alike. Pixels unless stated.
struct TGridDrawInfo {
    int HorzLineWidth = 0;
    int VertLineWidth = 0;
    int HorzFixedBoundary = 0;
    int VertFixedBoundary = 0;
    int HorzGridBoundary = 0;
    int VertGridBoundary = 0;
    int VertGridExtent = 0;
    int HorzGridExtent = 0;
    std::int32_t LastFullVisibleCol = 0;
    std::int32_t LastFullVisibleRow = 0;
    int HorzFullVisBoundary = 0;
    int VertFullVisBoundary = 0;
};

void PrintTo(const TGridCoord& c, std::ostream* os);
void PrintTo(const TGridRect& r, std::ostream* os);
