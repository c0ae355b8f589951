#pragma once

#include <cstdio>
#include <cstdlib>

// A property the input broke: the run stops, naming it, and libFuzzer keeps
// the input.
inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
