/*
 * Compares names in two passes: first with ASCII capitals folded, then by raw bytes to settle a
 * tie.
 */
#include "tree/NameOrder.h"

namespace {

unsigned char Folded(char c) {
    // Plain char may be signed; as unsigned codes, bytes from 128 up sort after ASCII.
    const auto code = static_cast<unsigned char>(c);
    return code >= 'A' && code <= 'Z' ? static_cast<unsigned char>(code - 'A' + 'a') : code;
}

int CompareBytes(std::string_view a, std::string_view b, bool fold) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = fold ? Folded(a[i]) : static_cast<unsigned char>(a[i]);
        const unsigned char y = fold ? Folded(b[i]) : static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int CompareNames(std::string_view a, std::string_view b) {
    const int folded = CompareBytes(a, b, true);
    // "Docs" and "docs" tie when folded, then D (68) puts "Docs" before d (100).
    return folded != 0 ? folded : CompareBytes(a, b, false);
}
