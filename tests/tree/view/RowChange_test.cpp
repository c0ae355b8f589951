#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"
#include "tree/view/RowChange.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

TEST(RowChange, MarksTellTheSignedChangeInTheRowsRounding) {
    const struct {
        TRowChange Change;
        const char* Mark;
    } cases[] = {
        {{}, ""},
        {{TRowChange::Changed, 0}, " (0)"},
        {{TRowChange::Changed, 1258291}, " (+1.2 Mb)"},
        {{TRowChange::Changed, -319488}, " (\u2212312 Kb)"},
        // Past 2 Gb the band goes on, on both sides.
        {{TRowChange::Changed, -3650722202LL}, " (\u22123.4 Gb)"},
        {{TRowChange::Changed, 9223372036854775807LL}, " (+8589934784.0 Gb)"},
        {{TRowChange::Changed, -9223372036854775807LL}, " (\u22128589934784.0 Gb)"},
        {{TRowChange::New, 5000}, " (new)"},
        {{TRowChange::Gone, -5000, 5000}, " (gone)"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ChangeMark(test.Change), test.Mark) << test.Change.Change;
}

TEST(RowChange, TheLargestChangeReachesAsFarAsTheLongestBarAndAnyChangeShows) {
    const struct {
        std::int64_t Change, Scale;
        int Area;
        int Length;
    } cases[] = {
        {0, 1000, 400, 0},
        {1000, 1000, 400, 220},
        {-1000, 1000, 400, 220},
        {500, 1000, 400, 110},
        {1, 1000000, 400, 2},
        {-1, 1000000, 400, 2},
        // An open row's own change can pass the largest folder's.
        {5000, 1000, 400, 220},
        {1000, 0, 400, 220},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ChangeBarLength(test.Change, test.Scale, test.Area), test.Length)
            << test.Change << " of " << test.Scale;
}

QRgb Rgb(TColor color) {
    return ToQColor(color).rgb() | 0xFF000000u;
}

// Rows of 20 pixels, bars 17 high from y 1: the change bar is the bar's
// lowest 4 lines (y 14 to 17), under a line of the window's colour (y 13).
// The largest change reaches 440 pixels of 800; the row's glyph and texts
// lie over its first 250.
struct ChangeBarPaint : testing::Test {
    ChangeBarPaint() {
        View.SetColor(clWhite);
        View.SetBarColor(clSilver);
        EXPECT_EQ(Window.Read(Dir("c:", {}, {Dir("grew", {100}), Dir("shrank", {100})})), 0);
        View.RowChange = [this](const TOutlineNode& node) {
            const auto found = Changes.find(std::string(node.Name()));
            return found != Changes.end() ? found->second : TRowChange{};
        };
        View.ChangeScale = [] { return std::int64_t{1000}; };
    }
    // The colours along one line of a row, from x 0 to the area's end.
    std::vector<QRgb> Line(int row, int y) {
        const QImage image = Window.Grab();
        std::vector<QRgb> line;
        for (int x = 0; x < image.width(); ++x)
            line.push_back(image.pixel(x, row * 20 + y));
        return line;
    }
    static int Count(const std::vector<QRgb>& line, QRgb colour, int from, int to) {
        return static_cast<int>(std::count(line.begin() + from, line.begin() + to, colour));
    }

    TRootlineWindow Window{800, 100};
    TRootline& View = Window.View();
    std::map<std::string, TRowChange> Changes{{"grew", {TRowChange::Changed, 1000}},
                                              {"shrank", {TRowChange::Changed, -1000}}};
};

TEST_F(ChangeBarPaint, GrowthIsSolidAndShrinkingDashedOnALineOfTheWindowsColour) {
    const QRgb change = Rgb(View.ChangeBarColor());
    ASSERT_NE(change, Rgb(clSilver));
    const std::vector<QRgb> grew = Line(1, 15);
    EXPECT_EQ(Count(grew, change, 250, 440), 190);
    EXPECT_EQ(Count(grew, change, 440, 800), 0);
    EXPECT_EQ(Count(Line(1, 13), Rgb(clWhite), 250, 441), 191);
    EXPECT_EQ(Count(Line(1, 12), change, 0, 800), 0);

    // Dashes of 8 pixels and gaps of 4 in the window's colour.
    const std::vector<QRgb> shrank = Line(2, 15);
    for (const int x : {300, 307, 312, 432, 439})
        EXPECT_EQ(shrank[x], change) << x;
    for (const int x : {308, 311, 428, 440})
        EXPECT_NE(shrank[x], change) << x;
    EXPECT_EQ(Count(shrank, Rgb(clWhite), 300, 312), 4);
    Window.Screenshot("RootlineChangeBars");

    // No comparison, no change bar: the bar as before.
    View.RowChange = nullptr;
    EXPECT_EQ(Count(Line(1, 15), change, 0, 800), 0);
}

TEST_F(ChangeBarPaint, TheChangeBarKeepsApartFromAnyWindowColourAlsoInGreys) {
    const struct {
        TColor Window;
        TColor Expected;
    } cases[] = {
        // Its own colour where it stands apart; else black or white.
        {clWhite, View.ChangeBarColor()},
        {clSilver, View.ChangeBarColor()},
        {clBlack, View.ChangeBarColor()},
        {clGray, clBlack},
        {0x0050D0, clWhite},
        {clRed, clWhite},
        {clTeal, clWhite},
        {clYellow, View.ChangeBarColor()},
    };
    for (const auto& test : cases) {
        View.SetColor(test.Window);
        EXPECT_EQ(View.ChangeBarColor(), test.Expected) << std::hex << test.Window;
        const QColor strip = ToQColor(View.ChangeBarColor());
        const QColor back = ToQColor(test.Window);
        // Lightness apart by a third of the scale: a grey print tells them apart.
        EXPECT_GE(std::abs(qGray(strip.rgb()) - qGray(back.rgb())), 80) << std::hex << test.Window;
        EXPECT_EQ(Count(Line(1, 15), Rgb(View.ChangeBarColor()), 250, 440), 190);
    }
}

} // namespace
