/*
 * Turns a row's comparison result into what is drawn, a text mark and a bar length in pixels, both
 * worked out from the arguments alone.
 */
#include "tree/view/RowChange.h"

#include "tree/SizeText.h"
#include "tree/view/RootlineLayout.h"

#include <algorithm>

std::string ChangeMark(const TRowChange& change) {
    switch (change.Kind) {
    case TRowChange::None:
        return {};
    case TRowChange::New:
        return " (new)";
    case TRowChange::Gone:
        return " (gone)";
    case TRowChange::Changed:
        break;
    }
    return " (" + SignedOutlineSizeText(change.Change) + ")";
}

std::int16_t ChangeBarLength(std::int64_t change, std::int64_t scale, int areaWidth) {
    if (change == 0) {
        return 0;
    }
    const std::int64_t magnitude = change < 0 ? -change : change;
    // A scale of 0 or less counts as 1, and a change beyond the scale is cut to it: -300 at scale
    // 200 becomes 200 of 200.
    const std::int64_t largest = std::max<std::int64_t>(scale, 1);
    const std::int16_t length = BarLength(std::min(magnitude, largest), largest, areaWidth, 55);
    return std::max<std::int16_t>(length, 2);
}
