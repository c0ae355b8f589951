#pragma once

#include <cstdint>
#include <vector>

// Own widths of columns (or heights of rows, or tab-stop flags): either absent
// or one 16-bit entry per column. An array never holds more than
// MaxExtentCount entries.
class TExtents {
public:
    static constexpr int MaxExtentCount = 16378;

    // Whether a width or height fits an entry unchanged.
    static constexpr bool Fits(long long value) { return value >= INT16_MIN && value <= INT16_MAX; }

    bool Exists() const { return !Entries.empty(); }
    int Count() const { return static_cast<int>(Entries.size()); }
    std::int16_t operator[](int i) const { return Entries[i]; }
    const std::int16_t* Data() const { return Entries.data(); }
    void Set(int i, std::int16_t value) { Entries[i] = value; }
    void Clear() { Entries.clear(); }

    friend void ModifyExtents(TExtents& extents, int index, int amount, int defaultValue);
    friend void MoveExtent(TExtents& extents, int from, int to);

private:
    std::vector<std::int16_t> Entries;
};

// Inserts (amount > 0) or removes (amount < 0) entries at the end of the
// array; new entries take the default. A count of 0 makes the array absent.
void ModifyExtents(TExtents& extents, int index, int amount, int defaultValue);

// Grows or shrinks the array to count entries.
void UpdateExtents(TExtents& extents, int count, int defaultValue);

// Takes out the entry at from and puts it back at to; the entries between
// close the gap.
void MoveExtent(TExtents& extents, int from, int to);
