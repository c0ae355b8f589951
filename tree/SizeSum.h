#pragma once

#include <cstdint>
#include <limits>

// Sizes add up without overflow: a sum beyond the largest 64-bit value stays
// at that value, so that no total ever wraps round to a negative one. Sizes
// are never negative.
inline std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

// a += b, saturating.
inline void AddSize(std::int64_t& a, std::int64_t b) {
    a = SaturatingSum(a, b);
}
