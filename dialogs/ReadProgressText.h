#pragma once

#include "tree/read/TreeBuilder.h"

#include <chrono>
#include <string>

// The reading dialog's progress line: "1234 dirs, 56789 files, 1.2 Gb".
std::string ReadProgressText(const TReadProgress& progress);

// Lets a progress display change a few times a second, however often the
// read reports: redrawing a label for every directory would slow the read.
class TProgressPace {
public:
    using TClock = std::chrono::steady_clock;

    explicit TProgressPace(TClock::duration interval = std::chrono::milliseconds(250))
        : interval_(interval) {}

    // True when the display is due at `now`; it then counts as shown.
    bool Due(TClock::time_point now);

private:
    TClock::duration interval_;
    TClock::time_point shown_{};
    bool everShown_ = false;
};
