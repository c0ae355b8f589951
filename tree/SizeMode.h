#pragma once

#include <cstdint>

// Which of a directory's two sizes is shown; arrays of sizes are indexed by it.
enum TSizeMode : std::uint8_t {
    smAllocatedSize = 0, // each file rounded up to whole allocation units
    smFileSize = 1,      // the bytes the files hold
};
