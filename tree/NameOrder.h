#pragma once

#include <string_view>

// The order of a directory's children: names compared byte by byte as
// unsigned codes with only A to Z folded to a to z, a name that is a prefix of
// another first; names equal under that folding are ordered by their own bytes,
// so that no two different names are ever equal.
int CompareNames(std::string_view a, std::string_view b);

inline bool NameLess(std::string_view a, std::string_view b) {
    return CompareNames(a, b) < 0;
}
