/*
 * Checks the view's state, bar arithmetic, label splitting, column width and row count through its
 * getters, without comparing pixels. Tests of a new or merely loaded view use a bare TRootline;
 * those that need a client area, a paint or a read go through TRootlineWindow, which feeds
 * directories built in memory to the view. A read sets the bar scale from the top node's total and
 * then the stretch, and the bar helpers are also tested alone with the rounding and limits those
 * figures depend on.
 */
#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"
#include "tree/view/RootlineLayout.h"

#include <QFontMetrics>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The defaults before any loading or reading. The font has not been measured yet, so its height
// and the tab stop are 0, and with no nodes the root stands in as the selected node.
TEST(RootlineState, ANewViewHoldsAnEmptyTreeInOneRow) {
    TRootline view;
    EXPECT_EQ(view.width(), 121);
    EXPECT_EQ(view.height(), 97);
    EXPECT_EQ(view.RowCount(), 1);
    EXPECT_EQ(view.ColCount(), 1);
    EXPECT_EQ(view.FixedCols(), 0);
    EXPECT_EQ(view.FixedRows(), 0);
    EXPECT_FALSE(view.DefaultDrawing);
    EXPECT_EQ(view.GridOptions(), 0);
    EXPECT_EQ(view.Options(), ooDrawFocusRect);
    EXPECT_EQ(view.OutlineStyle(), osTreePictureText);
    EXPECT_EQ(view.ItemSeparator(), "\\");
    EXPECT_EQ(view.SizeMode(), smFileSize);
    EXPECT_EQ(view.BarScale(), 1);
    EXPECT_EQ(view.BarStretch(), 0);
    EXPECT_EQ(view.BarColor(), clBlack);
    EXPECT_EQ(view.Color(), clWindow);
    EXPECT_FALSE(view.Reading());
    EXPECT_EQ(view.SelectedNode(), view.RootNode());
    EXPECT_EQ(view.Tree().NodeCount(), 0);
    EXPECT_EQ(view.FontHeight(), 0);
    EXPECT_EQ(view.SizeTabStop(), 0);
    // The program's three folders; plus and minus have no picture of their own.
    EXPECT_EQ(view.UserGlyphs(), (1 << glOpen) | (1 << glClosed) | (1 << glLeaf));
    for (int slot : {glPlus, glMinus}) {
        EXPECT_TRUE(view.GetGlyph(slot).Empty()) << slot;
    }
    for (int slot : {glOpen, glClosed, glLeaf}) {
        EXPECT_EQ(view.GetGlyph(slot).Width(), 17) << slot;
        EXPECT_EQ(view.GetGlyph(slot).Height(), 17) << slot;
    }
    EXPECT_EQ(view.GlyphHeight(), 17);
}

// The three smaller fonts share a row height of 20, so the height has a lower bound that does not
// depend on the font; only the 20-pixel font pushes it up, to 24.
TEST(RootlineState, EndOfLoadingMeasuresTheFontAndSetsTheRowHeight) {
    const struct {
        int PixelSize;
        int RowHeight;
    } cases[] = {{13, 20}, {17, 20}, {20, 24}, {8, 20}};
    for (const auto& c : cases) {
        TRootline view;
        QFont font("Arial");
        font.setPixelSize(c.PixelSize);
        // The font has to be set before loading ends, because that is when it is measured.
        view.SetFont(font);
        view.FinishLoading();
        const QFontMetrics metrics(font);
        EXPECT_EQ(view.FontHeight(), c.PixelSize);
        // The leading is whatever the line needs beyond the pixel size: the part of ascent and
        // descent above it plus the font's own line gap.
        EXPECT_EQ(view.FontLeading(),
                  metrics.ascent() + metrics.descent() - c.PixelSize + metrics.leading());
        EXPECT_EQ(view.DefaultRowHeight(), c.RowHeight) << c.PixelSize;
        // A tab stop is eight w's wide in the current font, so the size texts move with the font.
        EXPECT_EQ(view.SizeTabStop(), metrics.horizontalAdvance("wwwwwwww")) << c.PixelSize;
    }
}

// Each SetSame passes the value the window's view already has, and each SetOther a different one.
// The cases can share one view because each touches its own property. The window's view starts
// with a silver bar, whereas a bare TRootline has a black one.
TEST(RootlineState, SettersRepaintOnlyWhenTheValueChanges) {
    const struct {
        const char* Name;
        std::function<void(TRootline&)> SetSame, SetOther;
    } cases[] = {
        {"bar colour", [](TRootline& v) { v.SetBarColor(clSilver); },
         [](TRootline& v) { v.SetBarColor(clRed); }},
        {"bar text colour", [](TRootline& v) { v.SetBarTextColor(clBlack); },
         [](TRootline& v) { v.SetBarTextColor(clWhite); }},
        {"outline style", [](TRootline& v) { v.SetOutlineStyle(osTreePictureText); },
         [](TRootline& v) { v.SetOutlineStyle(osText); }},
        {"options", [](TRootline& v) { v.SetOptions(ooDrawFocusRect); },
         [](TRootline& v) { v.SetOptions(ooDrawFocusRect | ooDrawTreeRoot); }},
    };
    TRootlineWindow window;
    TRootline& view = window.View();
    for (const auto& c : cases) {
        // Painting empties the pending region. Without it, what an earlier case left behind would
        // be taken for a repaint by the setter under test.
        window.Grab();
        ASSERT_TRUE(view.PendingRegion().isEmpty()) << c.Name;
        c.SetSame(view);
        EXPECT_TRUE(view.PendingRegion().isEmpty()) << c.Name;
        c.SetOther(view);
        EXPECT_FALSE(view.PendingRegion().isEmpty()) << c.Name;
    }
}

// With no total to measure against, the scale stays 1 and the stretch stays 0, its value before
// the first read, and nothing needs repainting.
TEST(RootlineState, ASizeModeOnAnEmptyTreeIsOnlyStored) {
    TRootlineWindow window;
    TRootline& view = window.View();
    window.Grab();
    view.SetSizeMode(smAllocatedSize);
    EXPECT_EQ(view.SizeMode(), smAllocatedSize);
    EXPECT_EQ(view.BarScale(), 1);
    EXPECT_EQ(view.BarStretch(), 0);
    EXPECT_TRUE(view.PendingRegion().isEmpty());
}

// The stretch makes the longest bar among the top row and its children reach
// 55 % of the bar area when it is shorter.
TEST(RootlineState, AReadScalesTheBarsToTheTopNodeAndStretchesThem) {
    // The limit is 55 % of 400 pixels, or 220. A child of 600 in 1000 makes a bar of 240, already
    // past it, so the stretch stays 100. The top row counts with its own files, not its total: a
    // total of 1000 would fill all 400 pixels and the first case would need no stretch. A total of
    // 0 gives a scale of 1, which keeps the divisor of the bar lengths from being zero.
    const struct {
        const char* Name;
        TMemoryDirectory Top;
        std::int64_t Scale;
        int Stretch;
    } cases[] = {
        // Longest 120 of a limit of 220: 22000 / 120 = 183.3.
        {"10 % own files, largest child 30 %",
         Dir("c:", {100}, {Dir("a", {300}), Dir("b", {300}), Dir("c", {300})}), 1000, 183},
        {"the longest bar beyond 55 %", Dir("c:", {100}, {Dir("a", {600}), Dir("b", {300})}), 1000,
         100},
        {"own files beyond 55 %", Dir("c:", {700}, {Dir("a", {300})}), 1000, 100},
        {"nothing but empty directories", Dir("c:", {}, {Dir("a"), Dir("b")}), 1, 100},
        {"an empty drive", Dir("c:"), 1, 100},
    };
    for (const auto& c : cases) {
        TRootlineWindow window(400, 200);
        TRootline& view = window.View();
        // Units of one byte make the allocated sizes equal to the file sizes, so rounding up plays
        // no part.
        ASSERT_EQ(window.Read(c.Top, 1), 0) << c.Name;
        EXPECT_EQ(view.BarAreaWidth(), 400) << c.Name;
        EXPECT_EQ(view.BarScale(), c.Scale) << c.Name;
        EXPECT_EQ(view.BarStretch(), c.Stretch) << c.Name;
        // After a read the top node is expanded and its children are collapsed.
        EXPECT_EQ(view.RowCount(), 1 + static_cast<int>(c.Top.Subdirectories.size())) << c.Name;
        EXPECT_EQ(window.Paths, std::vector<std::string>{"c:\\"}) << c.Name;
    }
}

TEST(RootlineState, ASizeModeSwitchRescalesTheBars) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    // Files of 100 bytes in units of 1000: 10 % in bytes, 50 % allocated.
    ASSERT_EQ(window.Read(Dir("c:", {100}, {Dir("a", {900})}), 1000), 0);
    EXPECT_EQ(view.BarScale(), 1000);
    // The child's 900 of 1000 bytes take 360 of 400 pixels, beyond the limit of 220, so nothing is
    // stretched.
    EXPECT_EQ(view.BarStretch(), 100);
    view.SetSizeMode(smAllocatedSize);
    // Both files round up to one unit of 1000, so the total is 2000 and each holds half of it.
    EXPECT_EQ(view.BarScale(), 2000);
    // Longest 200 of 220: 110.
    EXPECT_EQ(view.BarStretch(), 110);
    view.SetSizeMode(smFileSize);
    EXPECT_EQ(view.BarScale(), 1000);
}

TEST(RootlineState, AnEmptyTotalKeepsTheBarScaleAtOneInBothModes) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(Dir("c:", {}, {Dir("a")})), 0);
    EXPECT_EQ(view.BarScale(), 1);
    // The switch works out the scale again from the allocated total, which is also 0, and must not
    // store that 0 as the divisor.
    view.SetSizeMode(smAllocatedSize);
    EXPECT_EQ(view.BarScale(), 1);
}

TEST(RootlineBars, LengthsAndStretchesStayInRange) {
    // The share of the width is rounded to whole pixels first, then stretched and rounded again:
    // 300 of 1000 in 400 pixels is 120, and 183 % of that is 219.6, so 220. With halves, 1 of 8 in
    // 4 pixels is 0.5 and becomes 0, while 3 of 8 is 1.5 and becomes 2. The result is capped at
    // 32767.
    const struct {
        std::int64_t Size, Scale;
        int Width, Stretch;
        int Length;
    } lengths[] = {
        {1000, 1000, 400, 100, 400},
        {300, 1000, 400, 183, 220},
        {0, 1000, 400, 183, 0},
        // Halves round to even, both in the share and in the stretch.
        {1, 8, 4, 100, 0},
        {3, 8, 4, 100, 2},
        {1, 1, 1, 50, 0},
        {1, 1, 3, 50, 2},
        // Sizes beyond 32 bits, and bars beyond 16 bits that stay at the largest value.
        {std::int64_t{3} << 40, std::int64_t{4} << 40, 400, 100, 300},
        {1000, 1000, 30000, 32767, 32767},
    };
    for (const auto& c : lengths) {
        EXPECT_EQ(BarLength(c.Size, c.Scale, c.Width, c.Stretch), c.Length)
            << c.Size << "/" << c.Scale << " of " << c.Width << " at " << c.Stretch;
    }
    // The stretch is worked out from the rounded bar length: 550 of 1000 in 400 pixels is exactly
    // the limit of 220 and stays at 100, and 1 of 1000000 rounds to 0 pixels, which must give 100
    // instead of a division by zero. Results above 32767 are capped.
    const struct {
        std::int64_t Largest, Scale;
        int Width, Stretch;
    } stretches[] = {
        {300, 1000, 400, 183},
        {600, 1000, 400, 100},
        {550, 1000, 400, 100},
        // Nothing to stretch: a longest bar of nothing, no area at all.
        {0, 1000, 400, 100},
        {1, 1000000, 400, 100},
        {300, 1000, 0, 100},
        // A one-pixel longest bar in a wide area would need 1650000 %.
        {1, 30000, 30000, 32767},
    };
    for (const auto& c : stretches) {
        EXPECT_EQ(BarStretchFor(c.Largest, c.Scale, c.Width), c.Stretch)
            << c.Largest << "/" << c.Scale << " of " << c.Width;
    }
}

// A name may itself contain tabs, so only the last one can separate the size text. A label without
// a tab is all name, and one that starts with its only tab has an empty name but still a size.
TEST(RootlineLabels, ALabelSplitsAtItsLastTab) {
    const struct {
        std::string Label, Name, Size;
        bool HasSize;
    } cases[] = {
        {"usr\t4.7 Mb", "usr", "4.7 Mb", true},
        {"a\tb\t312 Kb", "a\tb", "312 Kb", true},
        {"line\nend\t0 Kb", "line\nend", "0 Kb", true},
        {"never painted", "never painted", "", false},
        {"\t1 Kb", "", "1 Kb", true},
    };
    for (const auto& c : cases) {
        const TLabelParts parts = SplitLabel(c.Label);
        EXPECT_EQ(parts.Name, c.Name) << c.Label;
        EXPECT_EQ(parts.SizeText, c.Size) << c.Label;
        EXPECT_EQ(parts.HasSizeText, c.HasSize) << c.Label;
    }
    // Tab, line feed and DEL each become U+FFFD, three bytes in UTF-8. The expected literal is
    // split after each \xBD because the b or c that follows is a hex digit and would otherwise be
    // read as part of the escape.
    EXPECT_EQ(DisplayName("a\tb\nc\x7f"), "a\xEF\xBF\xBD"
                                          "b\xEF\xBF\xBD"
                                          "c\xEF\xBF\xBD");
    // Bytes above 0x7F that belong to a UTF-8 character pass through unchanged.
    EXPECT_EQ(DisplayName("caf\xC3\xA9"), "caf\xC3\xA9");
    // The next stop lies strictly to the right, so a text ending exactly at 75 moves on to 150. A
    // stop of 0, as before the font is measured, leaves the position alone.
    const struct {
        int X, Stop, Next;
    } stops[] = {{0, 75, 75}, {74, 75, 75}, {75, 75, 150}, {30, 0, 30}};
    for (const auto& c : stops) {
        EXPECT_EQ(NextTabStop(c.X, c.Stop), c.Next) << c.X << " " << c.Stop;
    }
}

TEST(RootlineColumn, WithAVerticalBarTheColumnIsAsWideAsTheClientArea) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    // Without a horizontal scroll bar the width of the rows has no influence; the column takes the
    // client width and follows it when it changes.
    EXPECT_EQ(view.DefaultColWidth(), 400);
    window.SetClientSize(300, 200);
    EXPECT_EQ(view.ClientWidth(), 300);
    EXPECT_EQ(view.DefaultColWidth(), 300);
    // The owner records the bar area when its own size changes; the view does not.
    window.resize(window.width() + 50, window.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.DefaultColWidth(), 350);
    EXPECT_EQ(view.BarAreaWidth(), 300);
}

// First checks the width of one row in each style, then that the column takes the largest of these
// widths once a horizontal scroll bar is present.
TEST(RootlineColumn, RowWidthsFollowTheStyleAndTheWidestRowSetsTheColumn) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    TOutlineNode& alpha = *view.Tree().TopNode()->ChildAt(0);
    const int r = view.DefaultRowHeight();
    // The margin between text height and row height, halved and rounded down: a 13-pixel font in a
    // 20-pixel row gives 3.
    const int m = (r - view.FontHeight()) / 2;
    QFontMetrics metrics(view.Font());
    const int text =
        metrics.horizontalAdvance(QString::fromStdString(std::string(alpha.Text()))) + 1;
    // The node is a child of the top node, which costs one row height of indent even in plain
    // text. A plus/minus sign or a picture adds one more each. Styles with tree lines take the
    // margin off again, and ooDrawTreeRoot shifts everything right by one row height because the
    // top row then gets a connector too.
    const struct {
        TOutlineStyle Style;
        TOutlineOptions Options;
        int Width;
    } cases[] = {
        {osText, 0, text + r},
        {osPlusMinusText, 0, text + 2 * r},
        {osPictureText, 0, text + 2 * r},
        {osPlusMinusPictureText, 0, text + 3 * r},
        {osTreeText, 0, text + r - m},
        {osTreeText, ooDrawTreeRoot, text + 2 * r - m},
        {osTreePictureText, 0, text + 2 * r - m},
        {osTreePictureText, ooDrawTreeRoot, text + 3 * r - m},
    };
    for (const auto& c : cases) {
        view.SetOutlineStyle(c.Style);
        view.SetOptions(c.Options);
        EXPECT_EQ(view.RowDisplayWidth(alpha), c.Width) << int(c.Style) << " " << int(c.Options);
    }
    // The root's empty row is never negative.
    view.SetOutlineStyle(osTreeText);
    EXPECT_EQ(view.RowDisplayWidth(*view.RootNode()), 0);

    // Only a horizontal bar makes the column follow the widest visible row.
    view.SetOutlineStyle(osText);
    view.SetOptions(0);
    // Measuring on request must leave the column at the client width as long as there is no
    // horizontal bar.
    view.MeasureWidestRow();
    EXPECT_EQ(view.DefaultColWidth(), 400);
    view.SetScrollBars(ssBoth);
    // Expanding brings two more rows into view, and the column has to take them into account
    // without a further call.
    alpha.SetExpanded(true);
    int widest = 0;
    for (std::int32_t row = 0; row < view.RowCount(); ++row) {
        // The number passed to VisibleNode is one above the row's index, so row 0 is visible node
        // 1.
        widest = std::max(widest, view.RowDisplayWidth(*view.RootNode()->VisibleNode(row + 1)));
    }
    EXPECT_EQ(view.DefaultColWidth(), widest);
}

// Expanding and collapsing change the grid at once, with no paint or explicit call in between.
TEST(RootlineRows, TheRowCountFollowsTheVisibleNodes) {
    TRootlineWindow window;
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    EXPECT_EQ(view.RowCount(), 4);
    TOutlineNode& alpha = *view.Tree().TopNode()->ChildAt(0);
    alpha.SetExpanded(true);
    EXPECT_EQ(view.RowCount(), 6);
    // False means there was nothing left to adjust: expanding the node had already brought the row
    // count up to date.
    EXPECT_FALSE(view.SyncRowCount());
    // Collapsing the top node hides the whole tree below it, including the children of a node that
    // is itself still expanded.
    view.Tree().TopNode()->SetExpanded(false);
    EXPECT_EQ(view.RowCount(), 1);
    view.Tree().ClearTree();
    // An empty tree still keeps one row, and the selection falls back to the root because no other
    // node is left.
    EXPECT_EQ(view.RowCount(), 1);
    EXPECT_EQ(view.SelectedNode(), view.RootNode());
}

} // namespace
