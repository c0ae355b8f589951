#include "platform/ui/FramePlace.h"

#include <gtest/gtest.h>

namespace {

TEST(KeptInside, MovesAndCutsTheFrameIntoTheArea) {
    const QRect area(0, 0, 1024, 740); // a screen with a panel below
    const struct {
        const char* what;
        QRect frame;
        bool resizable;
        QRect kept;
    } cases[] = {
        {"inside already", {167, 57, 522, 653}, true, {167, 57, 522, 653}},
        {"over the panel", {167, 100, 522, 653}, true, {167, 87, 522, 653}},
        {"above and left", {-20, -26, 300, 200}, false, {0, 0, 300, 200}},
        {"past the right edge", {900, 10, 335, 214}, false, {689, 10, 335, 214}},
        {"larger than the area", {167, 57, 1043, 1305}, true, {0, 0, 1024, 740}},
        {"fixed and larger", {100, 100, 1100, 800}, false, {0, 0, 1100, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeptInside(c.frame, area, c.resizable), c.kept) << c.what;
    }
    // An area that does not start at the origin: a second screen.
    EXPECT_EQ(KeptInside({1000, -5, 300, 200}, {1024, 0, 800, 600}, false),
              QRect(1024, 0, 300, 200));
}

} // namespace
