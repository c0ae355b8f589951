/*
 * Works out the main window's first frame from the screen's size, in whole numbers.
 */
#include "window/WindowPlace.h"

#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // Multiplied in 64 bits, as the product of two ints can overflow an int.
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t half = std::abs(std::int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Rounds without the sign: -5 * 1 / 2 gives (5 + 1) / 2 = 3, returned as -3.
    const std::int64_t magnitude = (std::abs(product) + half) / std::abs(std::int64_t(c));
    return int(negative ? -magnitude : magnitude);
}

TWindowPlace WindowPlaceFor(int screenWidth, int screenHeight) {
    TWindowPlace place;
    place.Height =
        screenHeight > 480 ? MulDiv(screenHeight, 85, 100) : MulDiv(screenHeight, 90, 100);
    place.Width = MulDiv(place.Height, 8, 10);
    place.Top = (screenHeight - place.Height) / 2;
    place.Left = MulDiv(screenWidth - place.Width, 1, 3);
    return place;
}
