/*
 * Checks what the main window shows and does without a drive having been read: placement, part
 * geometry, accessibility, menus, the crowded drive bar, captions, the size mode and modal
 * dialogs. Tests that need the window build a ShownProgram over DrivesOn, act through the widgets
 * or slots, and compare what the widgets then report. The case structs print themselves through
 * stream operators, so a failed comparison can be read. Expected pixels are worked out from
 * current sizes where the platform's style has a say, as with the menu height and the scroll bar.
 */
#include "dialogs/AboutBox.h"
#include "platform/HelpWindow.h"
#include "tests/window/MainFixture.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <ostream>

namespace {

// Letters run upward from c, so 24 drives reach z. They all point at the root folder, since
// nothing here reads a drive.
DriveTable DrivesOn(int count) {
    std::vector<DriveInfo> drives;
    for (int i = 0; i < count; ++i)
        drives.push_back(FixedDrive(char('c' + i), "/"));
    return DriveTable(std::move(drives));
}

// A screen size and the frame PlaceWindow must give for it. The expected frames are 90 % or 85 %
// of the screen's height, four fifths of that wide, with a third of the spare width on the left
// and half the spare height above. For 640 x 480: 432 high, 345.6 rounded to 346 wide, (640 - 346)
// / 3 = 98 from the left, (480 - 432) / 2 = 24 from the top.
struct PlaceCase {
    int ScreenWidth, ScreenHeight;
    QRect Frame;
};

std::ostream& operator<<(std::ostream& out, const PlaceCase& c) {
    return out << c.ScreenWidth << " x " << c.ScreenHeight;
}

class PlaceWindowTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWindowTest, FrameFollowsTheScreen) {
    ShownProgram program(DrivesOn(1));
    // The screen size is passed in, so the result does not depend on the screen the test runs on.
    program.Main().PlaceWindow(GetParam().ScreenWidth, GetParam().ScreenHeight);
    EXPECT_EQ(program.Main().frameGeometry(), GetParam().Frame);
}

// At 481 the height is 408.85, rounded to 409, and the spare 72 pixels leave 36 above.
INSTANTIATE_TEST_SUITE_P(Screens, PlaceWindowTest,
                         testing::Values(PlaceCase{640, 480, {98, 24, 346, 432}},
                                         PlaceCase{800, 600, {131, 45, 408, 510}},
                                         PlaceCase{1024, 768, {167, 57, 522, 653}},
                                         // 480 high takes 90 %, one more takes 85 %
                                         PlaceCase{1024, 480, {226, 24, 346, 432}},
                                         PlaceCase{1024, 481, {232, 36, 327, 409}}));

TEST(MainWindow, ComponentsStandWhereTheyAreDesigned) {
    ShownProgram program(DrivesOn(2));
    TDiskspanMain& main = program.Main();
    // Two buttons end at 5 + 46 + 43 = 94, well inside the bar, so no scroll bar changes the
    // heights below.
    main.PlaceWindow(640, 480);
    const int cw = main.width(), ch = main.height(), menu = main.MainMenu1->height();
    // What is left between the strips: the tool strip of 35 and the separator of 10 lie under the
    // menu, the status bar of 21 at the bottom.
    const int middle = ch - 21 - (menu + 45);

    // Places are relative to the parent widget: those with y 5 lie in the button strip, not under
    // the window's top edge.
    const struct {
        QWidget* Component;
        QRect Place;
    } places[] = {
        {main.ButtonPanel, {0, menu, cw, 35}},
        {main.ExitButton, {cw - 30, 5, 25, 25}},
        {main.ToggleShowSize, {cw - 70, 5, 25, 25}},
        {main.ColorBtn, {cw - 98, 5, 25, 25}},
        {main.ScrollBox1, {0, 0, cw - 103, 35}},
        {main.Panel1, {0, menu + 35, cw, 10}},
        {main.Panel2, {0, menu + 45, 8, middle}},
        {main.Rootline1, {8, menu + 45, cw - 16, middle}},
        {main.Panel4, {cw - 8, menu + 45, 8, middle}},
        {main.Panel3, {0, ch - 21, cw, 21}},
    };
    for (const auto& p : places)
        EXPECT_EQ(p.Component->geometry(), p.Place) << p.Component->objectName().toStdString();
    EXPECT_EQ(main.StatBar->pos(), QPoint(14, 3));
    EXPECT_EQ(main.Bevel2->x(), 227);
    EXPECT_EQ(main.SizeStateLabel->pos(), QPoint(234, 3));
    EXPECT_EQ(main.StatBar->text(), "");
    EXPECT_EQ(main.windowTitle(), "Rootline");

    EXPECT_EQ(main.Rootline1->font().family(), "Arial");
    EXPECT_EQ(main.Rootline1->font().pixelSize(), 13);
    EXPECT_EQ(main.Rootline1->BarColor(), clSilver);
    EXPECT_EQ(main.Rootline1->BarTextColor(), clBlack);
    // The view scales its bars to the width it had at the last size change.
    EXPECT_EQ(main.Rootline1->BarAreaWidth(), main.Rootline1->ClientWidth());
}

TEST(MainWindow, ToolButtonsShowTheirGlyphsAndTips) {
    ShownProgram program(DrivesOn(1));
    const struct {
        QToolButton* Button;
        int Glyph;
        const char* Tip;
    } buttons[] = {{program.Main().ColorBtn, 19, "Set colors"},
                   {program.Main().ToggleShowSize, 20, "Show allocated size"},
                   {program.Main().ExitButton, 20, "Exit"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Tip);
        EXPECT_EQ(b.Button->toolTip(), b.Tip);
        EXPECT_EQ(b.Button->iconSize(), QSize(b.Glyph, b.Glyph));
        EXPECT_FALSE(b.Button->icon().isNull());
    }
    // The size button keeps its state and can stay pressed; the colour button is a plain command.
    EXPECT_TRUE(program.Main().ToggleShowSize->isCheckable());
    EXPECT_FALSE(program.Main().ColorBtn->isCheckable());
}

// What a screen reader hears of the window's parts: a frame named by its
// caption, tool buttons named as their menu items, the status bar and its
// fields, the separators.
TEST(MainWindow, PartsReportTheirRolesAndNames) {
    ShownProgram program(DrivesOn(1));
    TDiskspanMain& main = program.Main();
    // Asks the accessibility interface that a screen reader would use, and returns role and name
    // together so that one comparison covers both.
    const auto heard = [](QWidget* widget) {
        QAccessibleInterface* part = QAccessible::queryAccessibleInterface(widget);
        EXPECT_NE(part, nullptr);
        return std::pair(part->role(), part->text(QAccessible::Name).toStdString());
    };
    // A caption other than the start one shows that the name follows it.
    main.setWindowTitle("Rootline - c:\\");
    const struct {
        QWidget* Part;
        QAccessible::Role Role;
        std::string Name;
    } parts[] = {
        {&main, QAccessible::Window, "Rootline - c:\\"},
        {main.ColorBtn, QAccessible::Button, "Set colors"},
        {main.ToggleShowSize, QAccessible::CheckBox, "Show allocated size"},
        {main.ExitButton, QAccessible::Button, "Exit"},
        {main.Panel3, QAccessible::StatusBar, ""},
        {main.StatBar, QAccessible::StaticText, ""},
        {main.SizeStateLabel, QAccessible::StaticText, "File Size"},
        {main.Bevel2, QAccessible::Separator, ""},
        {main.Panel1, QAccessible::Separator, ""},
        {main.Rootline1->viewport(), QAccessible::Tree, "Directories"},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.Name + " " + part.Part->objectName().toStdString());
        EXPECT_EQ(heard(part.Part), std::pair(part.Role, part.Name));
    }
    // A message box is an alert, whose text a reader speaks when it opens.
    QMessageBox box(QMessageBox::Critical, "Error", "Disk drive not ready.", QMessageBox::Abort);
    EXPECT_EQ(heard(&box).first, QAccessible::AlertMessage);
}

TEST(MainWindow, TheHelpWindowIsAFrameNamedByItsCaption) {
    THelpWindow help(QStringLiteral(ROOTLINE_BINARY_DIR "/help/index.html"));
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&help);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_TRUE(frame->text(QAccessible::Name).startsWith("Rootline Help"));
}

TEST(MainWindow, MenusHoldTheirItemsAtStart) {
    ShownProgram program(DrivesOn(1));
    // Flattened to one string: a menu title ends in a colon and a separator is a dash, so a
    // missing, added or moved item shows in one comparison.
    QStringList items;
    for (QAction* menu : program.Main().MainMenu1->actions()) {
        items << menu->text() + ":";
        for (QAction* item : menu->menu()->actions()) {
            items << (item->isSeparator() ? "-" : item->text());
            // Live updates are on until the user turns them off.
            EXPECT_EQ(item->isChecked(), item == program.Main().LiveUpdates1)
                << item->text().toStdString();
        }
    }
    EXPECT_EQ(items.join("|").toStdString(),
              "&File:|&Read folder...|Read &again|&Open saved read...|&Save read...|-|"
              "&Compare with saved read...|S&top comparing|-|E&xit|"
              "Fol&der:|&Open in file manager|&Copy path|&Read this folder again|"
              "&Largest files...|-|Zoom &in|"
              "Zoom o&ut|-|Move to &Trash...|"
              "&Options:|Show &allocated size|Show &file size|&Live updates|&Order by size|"
              "Order by &change|-|"
              "&Set colors|"
              "&Help:|&Contents|-|&About ...");
}

TEST(MainWindow, CrowdedDriveBarGrowsTheStripUntilWidened) {
    ShownProgram program(DrivesOn(8)); // buttons to 5 + 7 * 46 + 43 = 370
    TDiskspanMain& main = program.Main();
    const int scrollBar = main.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ASSERT_EQ(main.DriveBarRange(), 370);

    // The scroll box gets 300 - 103 = 197 pixels for 370 of buttons, so a horizontal scroll bar
    // appears and the strip grows by its height.
    main.resize(300, 400);
    EXPECT_EQ(main.ButtonPanel->height(), 35 + scrollBar);
    EXPECT_EQ(main.ScrollBox1->height(), 35 + scrollBar);
    EXPECT_EQ(main.ScrollBox1->frameShape(), QFrame::Box);
    EXPECT_EQ(main.Panel1->y(), main.ButtonPanel->geometry().bottom() + 1);
    // 300 less the two side panels of 8 each.
    EXPECT_EQ(main.Rootline1->width(), 284);
    EXPECT_EQ(main.Rootline1->BarAreaWidth(), main.Rootline1->ClientWidth());

    // With its border the box is 2 pixels narrower inside: it must be wider
    // than the buttons to shed it.
    main.resize(103 + 371, 400);
    // 371 less the border's 2 leaves 369 for 370 pixels of buttons; one pixel more leaves 370,
    // which fits.
    EXPECT_EQ(main.ScrollBox1->frameShape(), QFrame::Box);
    main.resize(103 + 372, 400);
    EXPECT_EQ(main.ScrollBox1->width(), 372);
    EXPECT_EQ(main.ButtonPanel->height(), 35);
    EXPECT_EQ(main.ScrollBox1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(main.Panel1->y(), main.ButtonPanel->geometry().bottom() + 1);
    EXPECT_EQ(main.Rootline1->width(), 475 - 16);
    EXPECT_EQ(main.Rootline1->BarAreaWidth(), main.Rootline1->ClientWidth());
}

struct CaptionCase {
    std::string Path;
    QString Caption;
};

std::ostream& operator<<(std::ostream& out, const CaptionCase& c) {
    return out << c.Path.size() << " bytes";
}

class CaptionTest : public testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, ShowsThePathOfTheTopRow) {
    ShownProgram program(DrivesOn(1));
    // The handler is called directly with the path, so no folder has to exist or be read.
    program.Main().Rootline1PathChange(*program.Main().Rootline1, GetParam().Path);
    EXPECT_EQ(program.Main().windowTitle(), GetParam().Caption);
}

// 100 bytes, 21 more than the caption keeps of a path.
const std::string kLongPath = "c:\\" + std::string(97, 'x');

// The path with the accent has 3 + 40 + 1 + 40 = 84 characters; keeping 79 leaves 35 of the last
// 40. Counted in bytes, 34 would be left.
INSTANTIATE_TEST_SUITE_P(
    Paths, CaptionTest,
    testing::Values(
        CaptionCase{"c:\\", "Rootline - c:\\"},
        CaptionCase{kLongPath, "Rootline - " + QString::fromStdString(kLongPath.substr(0, 79))},
        // 79 characters, not bytes: "é" is two bytes
        CaptionCase{"c:\\" + std::string(40, 'a') + "\xc3\xa9" + std::string(40, 'b'),
                    "Rootline - c:\\" + QString(40, 'a') + QChar(0xe9) + QString(35, 'b')},
        // a name with a line end keeps the caption on one line
        CaptionCase{"c:\\a\nb", "Rootline - c:\\a" + QString(QChar(0xfffd)) + "b"}));

// What the window shows of the size mode.
struct ModeShown {
    TSizeMode ViewMode;
    bool AllocatedChecked, FileChecked, ToggleDown;
    QString Label;
    // Lets a test compare the five marks in one step.
    bool operator==(const ModeShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ModeShown& m) {
    return out << "view " << int(m.ViewMode) << ", checks " << m.AllocatedChecked << m.FileChecked
               << ", toggle " << (m.ToggleDown ? "down" : "up") << ", \"" << m.Label.toStdString()
               << "\"";
}

// Reads the state from the widgets themselves, so view, menu, button and label are seen to agree.
ModeShown Shown(const TDiskspanMain& main) {
    return {main.Rootline1->SizeMode(), main.ShowAllocatedSizeMnu->isChecked(),
            main.ShowFileSizeMnu->isChecked(), main.ToggleShowSize->isChecked(),
            main.SizeStateLabel->text()};
}

TEST(MainWindow, SizeModeFollowsTheToggleAndTheMenu) {
    ShownProgram program(DrivesOn(1));
    TDiskspanMain& main = program.Main();
    const ModeShown allocated{smAllocatedSize, true, false, true, "Allocated size"};
    const ModeShown file{smFileSize, false, true, false, "File size"};

    // At the start neither menu item is checked, and the label is spelled with a capital S; a
    // choice writes "File size".
    EXPECT_EQ(Shown(main), (ModeShown{smFileSize, false, false, false, "File Size"}));
    QTest::mouseClick(main.ToggleShowSize, Qt::LeftButton);
    EXPECT_EQ(Shown(main), allocated);
    QTest::mouseClick(main.ToggleShowSize, Qt::LeftButton);
    EXPECT_EQ(Shown(main), file);
    main.ShowAllocatedSizeMnu->trigger();
    EXPECT_EQ(Shown(main), allocated);
    main.ShowAllocatedSizeMnu->trigger(); // a checked item chosen again stays checked
    EXPECT_EQ(Shown(main), allocated);
    main.ShowFileSizeMnu->trigger();
    EXPECT_EQ(Shown(main), file);
}

TEST(MainWindow, ChoosingFileSizeBeforeAnyReadSetsOnlyTheMarks) {
    ShownProgram program(DrivesOn(1));
    program.Main().ShowFileSizeMnu->trigger();
    // The view was in this mode already; the check mark and the label's spelling are what changes.
    EXPECT_EQ(Shown(program.Main()), (ModeShown{smFileSize, false, true, false, "File size"}));
}

TEST(MainWindow, OpensItsDialogsModally) {
    ShownProgram program(DrivesOn(1));
    TDiskspanMain& main = program.Main();
    const struct {
        const char* Command;
        std::function<void()> Give;
        QDialog* Dialog;
    } commands[] = {
        {"Help/About", [&] { main.AboutRootline1->trigger(); }, main.AboutBox},
        {"Options/Set colors", [&] { main.Setcolors1->trigger(); }, main.SetColorDlg},
        {"colour button", [&] { QTest::mouseClick(main.ColorBtn, Qt::LeftButton); },
         main.SetColorDlg},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Command);
        // The timer's lambda writes this by reference, so it must run before the loop moves on.
        QWidget* shown = nullptr;
        // Set before the command, which blocks in the dialog's own event loop: the timer fires
        // inside that loop, notes the modal widget and closes it, and then the command can return.
        QTimer::singleShot(0, [&] {
            shown = QApplication::activeModalWidget();
            if (shown != nullptr)
                shown->close();
        });
        c.Give();
        QCoreApplication::processEvents(); // the timer has run, opened or not
        EXPECT_EQ(shown, c.Dialog);
        EXPECT_EQ(c.Dialog->parentWidget(), &main);
    }
}

TEST(MainWindow, ExitClosesTheWindow) {
    ShownProgram program(DrivesOn(1));
    QTest::mouseClick(program.Main().ExitButton, Qt::LeftButton);
    EXPECT_FALSE(program.Main().isVisible());
}

} // namespace
