/*
 * Writes cells and blocks as readable text, columns first: "(col 2, row 5)".
 */
#include "grid/GridTypes.h"

void PrintTo(const TGridCoord& c, std::ostream* os) {
    *os << "(col " << c.X << ", row " << c.Y << ")";
}

void PrintTo(const TGridRect& r, std::ostream* os) {
    *os << "(cols " << r.Left << ".." << r.Right << ", rows " << r.Top << ".." << r.Bottom << ")";
}
