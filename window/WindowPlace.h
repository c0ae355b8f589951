#pragma once

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c
// is 0.
int MulDiv(int a, int b, int c);

// Where the main window stands when it is first shown: its outer frame,
// 85 % of the screen's height (90 % on screens up to 480 high), four fifths as
// wide as high, centred from top to bottom and a third of the free width from
// the left edge.
struct TWindowPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TWindowPlace&) const = default;
};

TWindowPlace WindowPlaceFor(int screenWidth, int screenHeight);
