/*
 * Resizes and reorders an optional array of 16-bit cell sizes, in which an empty vector means the
 * array is absent. UpdateExtents turns a wanted count into a difference for ModifyExtents, which
 * makes its checks before resizing, so a rejected change leaves the entries untouched. MoveExtent
 * rotates entries in place and keeps the count.
 */
#include "grid/Extents.h"

#include "grid/GridError.h"

#include <algorithm>

void ModifyExtents(TExtents& extents, int index, int amount, int defaultValue) {
    if (amount == 0) {
        return;
    }
    const int oldCount = extents.Count();
    if (index < 0 || index > oldCount) {
        ThrowGridError(SIndexOutOfRange);
    }
    const long newCount = static_cast<long>(oldCount) + amount;
    if (newCount < 0) {
        ThrowGridError(STooManyDeleted);
    }
    if (newCount > TExtents::MaxExtentCount) {
        ThrowGridError(SGridTooLarge);
    }
    extents.Entries.resize(newCount, static_cast<std::int16_t>(defaultValue));
    if (newCount == 0) {
        extents.Entries.shrink_to_fit();
    }
}

void UpdateExtents(TExtents& extents, int count, int defaultValue) {
    const int oldCount = extents.Count();
    ModifyExtents(extents, oldCount, count - oldCount, defaultValue);
}

void MoveExtent(TExtents& extents, int from, int to) {
    if (!extents.Exists()) {
        return;
    }
    if (from < 0 || to < 0 || from >= extents.Count() || to >= extents.Count()) {
        ThrowGridError(SIndexOutOfRange);
    }
    auto& e = extents.Entries;
    if (from < to) {
        // From 1 to 3, A B C D becomes A C D B.
        std::rotate(e.begin() + from, e.begin() + from + 1, e.begin() + to + 1);
    } else if (to < from) {
        // From 3 to 1, A B C D becomes A D B C.
        std::rotate(e.begin() + to, e.begin() + from, e.begin() + from + 1);
    }
}
