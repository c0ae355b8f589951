/*
 * Intersects rectangles and prints rectangles and points as text.
 */
#include "platform/ui/Rect.h"

#include <algorithm>

TRect IntersectRect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    // Spans 0 to 10 and 20 to 30 give Left 20, Right 10.
    if (r.IsEmpty()) {
        return {};
    }
    return r;
}

void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

void PrintTo(const TPoint& p, std::ostream* os) {
    *os << "(" << p.X << ", " << p.Y << ")";
}
