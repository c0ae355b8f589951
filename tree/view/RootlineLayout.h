#pragma once

// The arithmetic of the outline view's rows, free of any window, so that it
// can be checked on its own: bar lengths, the bar stretch and how a row's
// label splits into the name and the size text.

#include <cstdint>
#include <string>

// The nearest integer, halves to even.
std::int64_t RoundHalfEven(long double value);

// A pixel value as the view keeps it, 16 bits wide; beyond the range it
// stays at the nearest end instead of wrapping round.
std::int16_t ClampPixels(std::int64_t value);

// A row's bar in pixels from the client's left edge: the size's share of the
// bar scale times the bar area, then stretched by `stretch` percent.
std::int16_t BarLength(std::int64_t size, std::int64_t barScale, int areaWidth, int stretch);

// The stretch in percent that makes the longest bar (of size `largest`)
// reach 55 % of the area, or 100 when it already does. A longest bar that
// rounds to nothing has nothing to stretch and keeps 100; a stretch beyond
// 16 bits stays at the largest value.
std::int16_t BarStretchFor(std::int64_t largest, std::int64_t barScale, int areaWidth);

// A row's label is the name, a tab and the size text. The size text never
// holds a tab, so the label splits at its last tab: a name with tabs of its
// own keeps them. A text without a tab is all name.
struct TLabelParts {
    std::string Name;
    std::string SizeText;
    bool HasSizeText = false;
};
TLabelParts SplitLabel(const std::string& label);

// A name as a row shows it: control characters (tabs, line ends) become
// U+FFFD, so that the row keeps one line and its texts stay in their places.
std::string DisplayName(const std::string& name);
// Ends the row of a directory that could not be read, so that the row says
// so in the colours of its own texts, whatever they are.
inline constexpr const char* UnreadableMark = " (unreadable)";
// After a row whose directory changed on the disk moments ago.
inline constexpr const char* ChangedMark = " (changed)";

// The position of the next tab stop after x, the stops being multiples of
// `tabStop`; without stops a tab takes no room.
int NextTabStop(int x, int tabStop);
