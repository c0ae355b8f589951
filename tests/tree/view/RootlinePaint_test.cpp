#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"
#include "tests/tree/TempTree.h"
#include "tree/view/RootlineLayout.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Colours that tell the four apart at a glance: texts on the bar are blue,
// texts off it red, the bar silver, the window white.
constexpr TColor BarInk = clBlue;
constexpr TColor WindowInk = clRed;

// Rows are 20 pixels high (13-pixel Arial); bars and glyphs 17 high from y 1.
constexpr int RowHeight = 20;

void UseTestColours(TRootline& view) {
    view.SetColor(clWhite);
    view.SetFontColor(WindowInk);
    view.SetBarColor(clSilver);
    view.SetBarTextColor(BarInk);
}

QRgb Rgb(TColor color) {
    return ToQColor(color).rgb() | 0xFF000000u;
}

// Text pixels are blended into their background; blue and red blends never
// look alike, whatever the background (silver, white).
struct TInk {
    int OnBar = 0;
    int OffBar = 0;
};
TInk InkIn(const QImage& image, const TRect& area) {
    TInk ink;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() - c.red() > 60) {
                ++ink.OnBar;
            } else if (c.red() - c.blue() > 60) {
                ++ink.OffBar;
            }
        }
    }
    return ink;
}

// Pixels of the glyph drawn at (left, top) that are not as expected: its own
// colours, and its transparent ones in the bar's colour left of barRight and
// in the window's right of it.
int GlyphMismatches(const QImage& image, const TBitmap& glyph, int left, int top, int barRight,
                    TColor barColor, TColor windowColor) {
    const QRgb transparent = glyph.Image().pixel(0, glyph.Height() - 1);
    int wrong = 0;
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            const QRgb source = glyph.Image().pixel(x, y);
            const QRgb expected =
                source != transparent ? source : Rgb(left + x < barRight ? barColor : windowColor);
            if (image.pixel(left + x, top + y) != expected) {
                ++wrong;
            }
        }
    }
    return wrong;
}

bool IsBlack(const QImage& image, int x, int y) {
    return image.pixel(x, y) == 0xFF000000u;
}

TEST(RootlinePaint, AnEmptyTreeShowsOneRowInTheWindowColour) {
    TRootlineWindow window(200, 100);
    UseTestColours(window.View());
    const QImage image = window.Grab();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(image.pixel(x, y), Rgb(clWhite)) << x << "," << y;
        }
    }
}

TEST(RootlinePaint, ACollapsedTopNodeLiesWhollyOnItsBar) {
    TRootlineWindow window(400, 100);
    TRootline& view = window.View();
    UseTestColours(view);
    ASSERT_EQ(window.Read(Dir("c:", {}, {Dir("big", {900}), Dir("small", {100})})), 0);
    ASSERT_EQ(view.BarStretch(), 100);
    view.Tree().TopNode()->SetExpanded(false);
    const QImage image = window.Grab();
    window.Screenshot("RootlineCollapsedTop");

    // The bar spans the whole area, 17 pixels high in the middle of the row.
    for (int x : {0, 200, 399}) {
        EXPECT_EQ(image.pixel(x, 1), Rgb(clSilver)) << x;
        EXPECT_EQ(image.pixel(x, 17), Rgb(clSilver)) << x;
        EXPECT_EQ(image.pixel(x, 18), Rgb(clWhite)) << x;
    }
    const TInk ink = InkIn(image, {RowHeight, 0, 400, RowHeight});
    EXPECT_GT(ink.OnBar, 20);
    EXPECT_EQ(ink.OffBar, 0);
    EXPECT_EQ(GlyphMismatches(image, view.GetGlyph(glClosed), 1, 1, 400, clSilver, clWhite), 0);
}

TEST(RootlinePaint, ABarThatEndsInsideANameSplitsItsLetters) {
    TRootlineWindow window(400, 100);
    TRootline& view = window.View();
    UseTestColours(view);
    // 60 of 400 bytes: a bar of 60 pixels, through the w's that start at 40.
    ASSERT_EQ(window.Read(Dir("c:", {}, {Dir("big", {340}), Dir("wwwwwwwwww", {60})}), 1), 0);
    ASSERT_EQ(view.BarStretch(), 100);
    const QImage image = window.Grab();
    window.Screenshot("RootlineBarInName");

    const int top = 2 * RowHeight;
    EXPECT_EQ(image.pixel(59, top + 1), Rgb(clSilver));
    EXPECT_EQ(image.pixel(60, top + 1), Rgb(clWhite));
    const TInk onBar = InkIn(image, {40, top, 60, top + RowHeight});
    const TInk offBar = InkIn(image, {60, top, 400, top + RowHeight});
    EXPECT_GT(onBar.OnBar, 10);
    EXPECT_EQ(onBar.OffBar, 0);
    EXPECT_GT(offBar.OffBar, 10);
    EXPECT_EQ(offBar.OnBar, 0);
    // The size text starts one tab stop after the name, off the bar.
    const int sizeLeft = 40 + view.SizeTabStop();
    EXPECT_GT(InkIn(image, {sizeLeft, top, sizeLeft + 40, top + RowHeight}).OffBar, 10);
}

TEST(RootlineGlyphs, TheGlyphTakesTheBarsColourOnlyWhereItLiesOnTheBar) {
    const struct {
        const char* Name;
        std::int64_t Size; // of 400 bytes, one pixel each
        int Row;
        int GlyphLeft;
        TGlyphSlot Slot;
    } cases[] = {
        {"a bar that ends inside the glyph", 28, 2, 21, glLeaf},
        {"a node of size 0", 0, 1, 21, glLeaf},
        {"a bar that ends just before the glyph", 21, 2, 21, glLeaf},
        {"a bar past the glyph", 100, 2, 21, glLeaf},
    };
    for (const auto& c : cases) {
        TRootlineWindow window(400, 100);
        TRootline& view = window.View();
        UseTestColours(view);
        ASSERT_EQ(window.Read(Dir("c:", {400 - c.Size}, {Dir("a", {}), Dir("b", {c.Size})}), 1), 0);
        const QImage image = window.Grab();
        const int top = c.Row * RowHeight;
        EXPECT_EQ(GlyphMismatches(image, view.GetGlyph(c.Slot), c.GlyphLeft, top + 1,
                                  static_cast<int>(c.Size), clSilver, clWhite),
                  0)
            << c.Name;
    }
}

TEST(RootlinePaint, ANodeOfSizeZeroHasNoBarAndTheWindowsColours) {
    TRootlineWindow window(400, 100);
    TRootline& view = window.View();
    UseTestColours(view);
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    const int top = 3 * RowHeight; // tiny
    const QImage image = window.Grab();
    for (int x = 0; x < 400; ++x) {
        EXPECT_NE(image.pixel(x, top + 5), Rgb(clSilver)) << x;
    }
    const TInk ink = InkIn(image, {40, top, 400, top + RowHeight});
    EXPECT_GT(ink.OffBar, 10);
    EXPECT_EQ(ink.OnBar, 0);
    EXPECT_EQ(GlyphMismatches(image, view.GetGlyph(glLeaf), 21, top + 1, 0, clSilver, clWhite), 0);
}

TEST(RootlinePaint, TreeLinesConnectEachRowToItsParent) {
    // Rows: c:, alpha, beta, delta, omega, tiny. Without ooDrawTreeRoot the
    // connector of a level-2 row runs at x 10, of a level-3 row at x 30.
    struct TPoint3 {
        int Row, X, Y;
        bool Black;
    };
    const std::vector<TPoint3> withoutRoot = {
        {1, 10, 2, true},  {1, 10, 15, true},  {1, 13, 10, true}, {1, 30, 2, false},
        {2, 10, 2, true},  {2, 10, 15, true},  {2, 30, 2, true},  {2, 30, 15, true},
        {2, 33, 10, true}, {3, 10, 15, true},  {3, 30, 2, true},  {3, 30, 15, false},
        {3, 33, 10, true}, {4, 10, 2, true},   {4, 10, 15, true}, {4, 30, 2, false},
        {5, 10, 2, true},  {5, 10, 15, false}, {5, 13, 10, true}, {5, 30, 2, false},
    };
    const struct {
        const char* Name;
        TOutlineOptions Options;
        int Shift;
    } cases[] = {{"without the root's lines", ooDrawFocusRect, 0},
                 {"with the root's lines", ooDrawFocusRect | ooDrawTreeRoot, RowHeight}};
    for (const auto& c : cases) {
        TRootlineWindow window(400, 200);
        TRootline& view = window.View();
        UseTestColours(view);
        view.SetOptions(c.Options);
        ASSERT_EQ(window.Read(SmallDrive()), 0);
        view.Tree().TopNode()->ChildAt(0)->SetExpanded(true);
        const QImage image = window.Grab();
        window.Screenshot(std::string("RootlineTreeLines") + (c.Shift ? "Root" : ""));
        for (const TPoint3& p : withoutRoot) {
            EXPECT_EQ(IsBlack(image, p.X + c.Shift, p.Row * RowHeight + p.Y), p.Black)
                << c.Name << ": row " << p.Row << " at " << p.X + c.Shift << "," << p.Y;
        }
        // The top row has a connector of its own only with the root's lines; it
        // is the root's last child, so it stops halfway down.
        EXPECT_EQ(IsBlack(image, 10, 2), c.Shift != 0) << c.Name;
        EXPECT_EQ(IsBlack(image, 13, 10), c.Shift != 0) << c.Name;
        EXPECT_FALSE(IsBlack(image, 10, 15)) << c.Name;
        // The texts move with the lines: the top row's name starts at 20 or 40.
        EXPECT_EQ(InkIn(image, {RowHeight, 0, RowHeight + c.Shift, RowHeight}).OnBar, 0) << c.Name;
    }
}

TEST(RootlinePaint, OtherStylesDrawTheSameRowsWithoutLines) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    UseTestColours(view);
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    view.Tree().TopNode()->ChildAt(0)->SetExpanded(true);
    view.SetOutlineStyle(osText);
    const QImage image = window.Grab();
    for (int row = 1; row < 6; ++row) {
        EXPECT_FALSE(IsBlack(image, 10, row * RowHeight + 2)) << row;
    }
    // Glyphs are still drawn: beta's at level 3.
    EXPECT_EQ(GlyphMismatches(image, view.GetGlyph(glClosed), 41, 2 * RowHeight + 1,
                              BarLength(1536, view.BarScale(), 400, view.BarStretch()), clSilver,
                              clWhite),
              0);
}

TEST(RootlinePaint, OnlyTheCurrentRowOfAFocusedViewHasAFocusRectangle) {
    const struct {
        const char* Name;
        TOutlineOptions Options;
        bool Drawn;
    } cases[] = {{"with ooDrawFocusRect", ooDrawFocusRect, true}, {"without it", 0, false}};
    for (const auto& c : cases) {
        TRootlineWindow window(400, 200);
        TRootline& view = window.View();
        auto* other = new QLineEdit(&window);
        other->move(0, 180);
        other->show();
        UseTestColours(view);
        view.SetOptions(c.Options);
        ASSERT_EQ(window.Read(SmallDrive()), 0);
        view.SelectItem(view.Tree().TopNode()->ChildAt(1)->GetIndex()); // omega, row 2
        ASSERT_EQ(view.Row(), 2);
        view.SetFocus();
        const QImage focused = window.Grab();
        other->setFocus();
        QCoreApplication::processEvents();
        ASSERT_FALSE(view.Focused());
        const QImage unfocused = window.Grab();
        int changedInRow = 0;
        int changedElsewhere = 0;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                    (y / RowHeight == 2 ? changedInRow : changedElsewhere)++;
                }
            }
        }
        EXPECT_EQ(changedInRow > 0, c.Drawn) << c.Name;
        EXPECT_EQ(changedElsewhere, 0) << c.Name;
        if (c.Drawn) {
            // The frame's corner: the text rectangle starts 3 pixels left of the
            // glyph's cell (20), on the row's top line.
            EXPECT_NE(focused.pixel(17, 2 * RowHeight), unfocused.pixel(17, 2 * RowHeight));
            EXPECT_EQ(focused.pixel(16, 2 * RowHeight), unfocused.pixel(16, 2 * RowHeight));
        }
    }
}

TEST(RootlinePaint, NothingIsDrawnWhileReading) {
    TRootlineWindow window(400, 100);
    TRootline& view = window.View();
    UseTestColours(view);
    QImage seen;
    view.OnReadProgress = [&](const TReadProgress&) {
        if (seen.isNull()) {
            // Anything the view draws over the green shows.
            seen = QImage(400, 100, QImage::Format_RGB32);
            seen.fill(Qt::green);
            view.viewport()->render(&seen);
        }
    };
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    ASSERT_FALSE(seen.isNull());
    EXPECT_EQ(seen.pixel(100, 5), qRgb(0, 255, 0));
    EXPECT_NE(window.Grab().pixel(100, 5), qRgb(0, 255, 0));
}

TEST(RootlineLabels, OnlyPaintedRowsGetTheirLabelsAndTheyFollowTheirNode) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(WideDirectory("c:", 1000, 2048)), 0);
    window.Grab();
    TOutlineNode& top = *view.Tree().TopNode();
    int labelled = 0;
    for (std::int32_t i = 0; i < top.ChildCount(); ++i) {
        labelled += top.ChildAt(i)->TextKey != -1;
    }
    // Ten rows of 20 pixels fit; the first is the top node.
    EXPECT_EQ(labelled, 9);
    EXPECT_EQ(top.ChildAt(5)->Text(), "d00005\t2.0 Kb");
    EXPECT_EQ(top.ChildAt(500)->Text(), "d00500");
    EXPECT_EQ(top.Text(), "c:\t0.0 Kb");
    // Collapsed, the top node shows its total at the next paint.
    top.SetExpanded(false);
    EXPECT_EQ(top.Text(), "c:\t0.0 Kb");
    window.Grab();
    EXPECT_EQ(top.Text(), "c:\t2.0 Mb");
    view.SetSizeMode(smAllocatedSize);
    window.Grab();
    EXPECT_EQ(top.TextKey, 0);
}

TEST(RootlineLabels, ANameWithATabOrALineEndKeepsItsTextsInPlace) {
    const std::string replacement = "\xEF\xBF\xBD";
    auto rowImage = [](const std::string& name) {
        TRootlineWindow window(400, 100);
        UseTestColours(window.View());
        EXPECT_EQ(window.Read(Dir("c:", {}, {Dir(name, {2048})})), 0);
        return window.Grab().copy(0, RowHeight, 400, RowHeight);
    };
    const QImage shown = rowImage("a" + replacement + "b");
    EXPECT_EQ(rowImage("a\tb"), shown);
    EXPECT_EQ(rowImage("a\nb"), shown);
    EXPECT_NE(rowImage("axb"), shown);
}

// Files whose blocks hold less than their length, read from a memory file
// system (it holds files of any length): each row shows the file size in the
// file mode and the blocks in the allocated mode, and the total of three files
// of 4 Eb stays at the largest size instead of turning negative.
TEST(RootlineLabels, TheAllocatedModeShowsTheBlocksOfSparseFilesAndHugeTotalsStayPositive) {
    const std::string shared = "/dev/shm";
    TTempTree disk(::access(shared.c_str(), W_OK) == 0 ? shared : std::string("/tmp"));
    const struct {
        const char* name;
        std::int64_t size;
        int files;
        std::int64_t written;
        const char* fileText;
        const char* allocatedText;
    } cases[] = {
        // In name order, as the rows come.
        {"empty", std::int64_t{1} << 40, 1, 0, "1024.0 Gb", "0.0 Kb"},
        {"huge", std::int64_t{1} << 62, 3, 0, "8589934784.0 Gb", "0.0 Kb"},
        {"partly", 1 << 20, 1, 4096, "1.0 Mb", "4.0 Kb"},
    };
    for (const auto& c : cases) {
        disk.Directory(c.name);
        for (int i = 0; i < c.files; ++i) {
            const std::string file = std::string(c.name) + "/" + std::to_string(i);
            if (!disk.SparseFile(file, c.size, c.written)) {
                GTEST_SKIP() << "no file of " << c.size << " bytes here";
            }
        }
    }
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(disk.Root(), "c:", 4096), 0);
    TOutlineNode& top = *view.Tree().TopNode();
    ASSERT_EQ(top.ChildCount(), 3);
    for (const TSizeMode mode : {smFileSize, smAllocatedSize}) {
        view.SetSizeMode(mode);
        window.Grab();
        for (std::int32_t i = 0; i < 3; ++i) {
            const auto& c = cases[i];
            EXPECT_EQ(top.ChildAt(i)->Text(),
                      std::string(c.name) + "\t" +
                          (mode == smFileSize ? c.fileText : c.allocatedText));
        }
    }
    top.SetExpanded(false);
    view.SetSizeMode(smFileSize);
    window.Grab();
    EXPECT_EQ(top.Text(), "c:\t8589934784.0 Gb");
    view.SetSizeMode(smAllocatedSize);
    window.Grab();
    EXPECT_EQ(top.Text(), "c:\t4.0 Kb");
}

TEST(RootlineWindowShot, ADirectoryOnDiskIsReadAndShown) {
    TTempTree disk;
    disk.Directory("docs");
    disk.Directory("docs/letters");
    disk.Directory("music");
    disk.File("docs/report.txt", 300000);
    disk.File("docs/letters/a.txt", 5000);
    disk.File("music/song.ogg", 4700000);
    TRootlineWindow window(400, 300);
    ASSERT_EQ(window.Read(disk.Root(), "c:"), 0);
    EXPECT_EQ(window.Paths, std::vector<std::string>{"c:\\"});
    EXPECT_EQ(window.View().RowCount(), 3);
    const QString path = window.Screenshot("RootlineWindow");
    EXPECT_EQ(QImage(path).size(), QSize(400, 300));
}

} // namespace
