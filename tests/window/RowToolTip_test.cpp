/*
 * Checks the text of a row's tooltip on a small tree built in memory, then the tooltip, the mark
 * and the count of unreadable folders in a running window. The tree is read with an allocation
 * unit of 1,024 bytes, so that allocated and file sizes differ and a share of the wrong measure
 * shows up as another number. The window tests find rows by name and compare painted rows as
 * images. The test of unreadable folders takes the rights away from real ones and is skipped for
 * root, whom that does not stop.
 */
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"
#include "window/RowToolTip.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(GroupedDigits, GroupsOfThreeFromTheRight) {
    // 999 is the last value without a comma and 1,000 the first with one; INT64_MAX is the largest
    // the type holds.
    const struct {
        std::int64_t Value;
        const char* Text;
    } cases[] = {{0, "0"},          {999, "999"},
                 {1000, "1,000"},   {4923392, "4,923,392"},
                 {-1234, "-1,234"}, {INT64_MAX, "9,223,372,036,854,775,807"}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupedDigits(c.Value), c.Text) << c.Value;
}

// top holds 1000 bytes in two files; a (its name longer than any row shows)
// holds 3000 in one and b below it 6000 in three; shut could not be read.
struct RowToolTipTree : testing::Test {
    // The read rounds each file up to 1,024 bytes: top's own files take 2,048, a's 3,072 and b's
    // 6,144. So a totals 9,216 and the whole 11,264, against 9,000 and 10,000 by file size.
    RowToolTipTree() {
        const TMemoryDirectory top{
            "",
            {400, 600},
            {},
            {},
            {{LongName, {3000}, {}, {}, {{"b", {1000, 2000, 3000}, {}, {}, {}}}},
             {"shut", {}, {}, {}, {}, EACCES}}};
        TMemoryListing listing(top);
        TDirectoryRead read(Tree);
        EXPECT_EQ(read.ReadListings(listing, "d:", 1024), 0);
    }
    // Nodes count from 1 in pre-order: 1 is d:, 2 the folder with the long name, 3 b and 4 shut.
    const TOutlineNode& Node(std::int32_t index) { return *Tree.NodeAt(index); }

    const std::string LongName = std::string(90, 'n') + "\tend";
    TOutlineTree Tree;
};

TEST_F(RowToolTipTree, NamesThePathTheSizesTheCountsAndTheShares) {
    // The tab in the name must come out as U+FFFD, the bytes EF BF BD. The literal is cut after
    // \xBD because the e of "end" is a hex digit and would be taken into the escape.
    EXPECT_EQ(RowToolTipText(Tree, Node(2), "/srv/" + LongName, smFileSize),
              std::string(90, 'n') + "\xEF\xBF\xBD" + "end\n" + "/srv/" + std::string(90, 'n') +
                  "\xEF\xBF\xBD" + "end\n" +
                  "File size: 8.8 Kb (9,000 bytes)\n"
                  "Allocated size: 9.0 Kb (9,216 bytes)\n"
                  "4 files in it and below it, 1 folder below it\n"
                  "90.0 % of its parent, 90.0 % of the whole read (file size)");
    // The top has no parent, so only its share of the whole is given. Its counts take in
    // everything below: 2 + 1 + 3 files, and the folders a, b and shut.
    EXPECT_EQ(RowToolTipText(Tree, Node(1), "/srv", smAllocatedSize),
              "d:\n/srv\n"
              "File size: 9.8 Kb (10,000 bytes)\n"
              "Allocated size: 11 Kb (11,264 bytes)\n"
              "6 files in it and below it, 3 folders below it\n"
              "100.0 % of the whole read (allocated size)\n"
              "1 folder below it could not be read");
}

TEST_F(RowToolTipTree, SaysWhenTheFolderItselfCouldNotBeRead) {
    const std::string text = RowToolTipText(Tree, Node(4), "/srv/shut", smFileSize);
    EXPECT_NE(text.find("0 files in it and below it, 0 folders below it\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("0.0 % of its parent"), std::string::npos) << text;
    EXPECT_NE(text.find("\nThis folder could not be read"), std::string::npos) << text;
    // A folder that could not be read itself must not also be counted as one below itself.
    EXPECT_EQ(text.find("below it could not be read"), std::string::npos) << text;
}

TEST_F(RowToolTipTree, SharesFollowTheRealParentWhileZoomedIn) {
    // With the view zoomed into a, its parent is still d: with 10,000 bytes, so its 9,000 stay
    // 90.0 % and do not become 100. b's 6,000 are 66.7 % of a and 60.0 % of the whole.
    TOutlineNode* a = Tree.NodeAt(2);
    Tree.ZoomIn(a);
    const std::string text = RowToolTipText(Tree, *a, "/srv/a", smFileSize);
    EXPECT_NE(text.find("90.0 % of its parent, 90.0 % of the whole read"), std::string::npos)
        << text;
    const std::string below = RowToolTipText(Tree, *a->ChildAt(0), "/srv/a/b", smFileSize);
    EXPECT_NE(below.find("66.7 % of its parent, 60.0 % of the whole read"), std::string::npos)
        << below;
}

// Both shares are of the measure shown, also while zoomed in: b's
// allocated size of a's and of the whole read's differs from its file size's.
TEST_F(RowToolTipTree, SharesAreOfTheSizeShown) {
    // By allocated size b is 6,144 of a's 9,216 and of the whole's 11,264, which gives 66.7 % and
    // 54.5 %; a is 9,216 of 11,264, or 81.8 %.
    const struct {
        std::int32_t Index;
        TSizeMode Mode;
        bool ZoomedIntoA;
        const char* Shares;
    } cases[] = {
        {3, smFileSize, false, "66.7 % of its parent, 60.0 % of the whole read (file size)"},
        {3, smAllocatedSize, false,
         "66.7 % of its parent, 54.5 % of the whole read (allocated size)"},
        {2, smAllocatedSize, false,
         "81.8 % of its parent, 81.8 % of the whole read (allocated size)"},
        {2, smAllocatedSize, true,
         "81.8 % of its parent, 81.8 % of the whole read (allocated size)"},
    };
    // The zoom comes last: it stays.
    for (const auto& c : cases) {
        const TOutlineNode& node = Node(c.Index);
        if (c.ZoomedIntoA)
            Tree.ZoomIn(Tree.NodeAt(2));
        const std::string text = RowToolTipText(Tree, node, "/srv", c.Mode);
        // Takes the last line of the text. That is the line of shares for a and b, but not for the
        // top, where the count of unreadable folders follows it.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.Shares) << c.Index << " " << c.Mode;
    }
}

} // namespace

namespace {

std::int32_t RowOf(TRootline& view, const std::string& name) {
    for (std::int32_t row = 0; row < view.RowCount(); ++row) {
        if (view.RootNode()->VisibleNode(row + 1)->Name() == name)
            return row;
    }
    ADD_FAILURE() << "no row " << name;
    // The failure is recorded by now; row 0 lets the caller go on with a number.
    return 0;
}

QImage RowImage(TRootline& view, std::int32_t row) {
    view.viewport()->repaint();
    const TRect cell = view.CellRect(0, row);
    return view.viewport()->grab().toImage().copy(
        QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top));
}

// The keyboard's way to the tooltip: Ctrl+F1 shows the current row's.
TEST(RowToolTips, CtrlF1ShowsTheCurrentRowsTooltipUnderIt) {
    ScratchDirectory scratch;
    scratch.MakeDirectory("d/alpha");
    scratch.MakeDirectory("d/beta");
    ShownProgram program(DriveTable({FixedDrive('c', "/"), FixedDrive('d', scratch / "d")}));
    TDiskspanMain& main = program.Main();
    main.ReadFolder(QString::fromStdString(scratch / "d"));
    ShownProgram::Settle();
    main.Rootline1->setFocus();
    // From the top row the two steps go to alpha and then to beta.
    QTest::keyClick(main.Rootline1, Qt::Key_Down);
    QTest::keyClick(main.Rootline1, Qt::Key_Down);
    QTest::keyClick(main.Rootline1, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(scratch / "d/beta")))
        << QToolTip::text().toStdString();
    // The tooltip belongs to the whole application, so it would otherwise still be up when the
    // next test starts.
    QToolTip::hideText();
}

// Root reads every folder; unprivileged_test.sh runs this as an ordinary user.
TEST(UnreadableFolders, AreMarkedInTheirRowCountedAndExplainedAsUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    ScratchDirectory scratch;
    scratch.MakeDirectory("d/open/inner");
    scratch.MakeDirectory("d/shut");
    scratch.WriteFile("d/open/file", std::string(100, 'f'));
    for (const char* closed : {"d/shut", "d/open/inner"})
        ASSERT_EQ(::chmod((scratch / closed).c_str(), 0), 0);
    {
        ShownProgram program(DriveTable({FixedDrive('c', "/"), FixedDrive('d', scratch / "d")}));
        TDiskspanMain& main = program.Main();
        TRootline& view = *main.Rootline1;
        main.ReadFolder(QString::fromStdString(scratch / "d"));
        ShownProgram::Settle();
        // The drive's own field keeps its text; the count has a field of its own.
        EXPECT_TRUE(main.StatBar->text().endsWith(" total")) << main.StatBar->text().toStdString();
        EXPECT_TRUE(main.UnreadableLabel->isVisible());
        EXPECT_EQ(main.UnreadableLabel->text().toStdString(), "2 folders could not be read");

        TOutlineNode* shut = view.RootNode()->VisibleNode(RowOf(view, "shut") + 1);
        ASSERT_TRUE(shut->Unreadable);
        const TRect cell = view.CellRect(0, RowOf(view, "shut"));
        const std::string tip = main.RowToolTipAt(cell.Left + 2, (cell.Top + cell.Bottom) / 2);
        EXPECT_EQ(tip.rfind("shut\n" + scratch / "d/shut" + "\n", 0), 0u) << tip;
        EXPECT_NE(tip.find("\nThis folder could not be read"), std::string::npos) << tip;
        // Two pixels down is still the top row, whose count takes in shut and the deeper inner.
        const std::string top = main.RowToolTipAt(cell.Left + 2, 2);
        EXPECT_NE(top.find("\n2 folders below it could not be read"), std::string::npos) << top;

        // The mark is the only difference of the row, and the other rows
        // are painted as they would be anyway.
        const QImage marked = RowImage(view, RowOf(view, "shut"));
        const QImage ordinary = RowImage(view, RowOf(view, "open"));
        // Changed on the node directly, without a new read, so this flag is the one thing that
        // differs between the images taken before and after.
        shut->Unreadable = false;
        EXPECT_NE(RowImage(view, RowOf(view, "shut")), marked);
        EXPECT_EQ(RowImage(view, RowOf(view, "open")), ordinary);
        shut->Unreadable = true;
    }
    // The rights come back before scratch is destroyed, since an ordinary user cannot list a
    // folder without them.
    for (const char* closed : {"d/shut", "d/open/inner"})
        ::chmod((scratch / closed).c_str(), 0755);
}

} // namespace
