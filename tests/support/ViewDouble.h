#pragma once

#include "platform/ui/Color.h"

#include <array>

// The four colour properties of the outline view, counting the changes that
// would repaint it.
struct ViewDouble {
    TColor Color() const { return colors[0]; }
    TColor BarColor() const { return colors[1]; }
    TColor FontColor() const { return colors[2]; }
    TColor BarTextColor() const { return colors[3]; }
    void SetColor(TColor c) { Store(0, c); }
    void SetBarColor(TColor c) { Store(1, c); }
    void SetFontColor(TColor c) { Store(2, c); }
    void SetBarTextColor(TColor c) { Store(3, c); }

    void Store(int slot, TColor c) {
        if (colors[slot] != c) {
            colors[slot] = c;
            ++repaints;
        }
    }

    // Window, bar, text, bar text: the view's initial colours.
    std::array<TColor, 4> colors{clWindow, clSilver, clWindowText, clBlack};
    int repaints = 0;
};
