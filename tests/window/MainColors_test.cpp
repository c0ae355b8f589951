/*
 * Checks how the main window loads, changes and saves the outline's colours, with the colour file
 * kept in a scratch folder. Tests start a ShownProgram, whose start reads the file, and open its
 * modal colours dialog through WhileOpen. To see what was saved, a second program is started after
 * the first has ended.
 */
#include "controls/ColorPalette.h"
#include "dialogs/SetColorsDialog.h"
#include "formats/ColorFile.h"
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// The colour file of these tests lives in a scratch folder.
struct MainColors : testing::Test {
    // This setting outlives a fixture, so the destructor resets it. It has to be made before a
    // test starts its program, because the file is read at start.
    MainColors() { SetColorFileFolders(Scratch.MakeDirectory("bin") + "/", Scratch / "config/"); }
    ~MainColors() override { SetColorFileFolders("", ""); }

    DriveTable Drives() const {
        return DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch.Path())});
    }
    static TSetColorDlg& Dialog(ShownProgram& program) {
        return *qobject_cast<TSetColorDlg*>(program.Main().SetColorDlg);
    }

    ScratchDirectory Scratch;
};

// Runs `inside` once the modal dialog that `open` shows is up.
void WhileOpen(TSetColorDlg& dialog, const std::function<void()>& open,
               const std::function<void()>& inside) {
    bool ran = false;
    // Has to be queued before open(), which does not return while the dialog is up. inside() must
    // therefore close the dialog; ran shows that it was called at all.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isModal());
        inside();
        ran = true;
    });
    open();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MainColors, DamagedFileIsShownAndStartUpGoesOn) {
    QRect placed;
    {
        // A start without the damaged file gives the window position that the damaged start must
        // reach too. The block ends this program before the next one begins.
        ShownProgram clean(Drives());
        placed = clean.Main().frameGeometry();
    }
    // The first line is good and is taken over: 255 gives clRed. The second has a word where a
    // number is expected, which brings the one message.
    Scratch.WriteFile("bin/Rootline.ini", "255 : Window color\r\nsilver : Bar color\r\n");
    ShownProgram program(Drives());
    ASSERT_EQ(program.Messages.size(), 1u);
    EXPECT_EQ(program.Messages[0].Text, "Invalid numeric input");
    EXPECT_EQ(program.Main().Rootline1->Color(), clRed); // read before the damage
    EXPECT_EQ(program.Main().Rootline1->BarColor(), clSilver);
    EXPECT_EQ(program.Main().DriveButtons().size(), 2u);
    EXPECT_EQ(program.Main().frameGeometry(), placed);
    EXPECT_NE(program.Main().frameGeometry().size(), QSize(394, 492));
}

TEST_F(MainColors, MenuAndToolButtonOpenTheDialog) {
    ShownProgram program(Drives());
    TSetColorDlg& dialog = Dialog(program);
    const std::function<void()> commands[] = {
        [&] { program.Main().Setcolors1->trigger(); },
        [&] { program.Main().ColorBtn->click(); },
    };
    for (const auto& command : commands) {
        WhileOpen(dialog, command, [&] { dialog.CancelBtn().click(); });
    }
}

TEST_F(MainColors, OkSavesWhatTheNextStartReads) {
    {
        ShownProgram program(Drives());
        TSetColorDlg& dialog = Dialog(program);
        WhileOpen(
            dialog, [&] { program.Main().DoSetColors(); },
            [&] {
                TColorPlt& bars = dialog.Palette(vcBar);
                // With cells 13 pixels wide after an edge of 1, x = 1 + 9 * 13 + 6 = 124 is the
                // middle of the tenth cell, and y = 7 lies in the top row.
                QTest::mouseClick(bars.viewport(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(1 + 9 * 13 + 6, 7)); // red
                // The outline takes the colour while the dialog is still open, before OK.
                EXPECT_EQ(program.Main().Rootline1->BarColor(), clRed);
                dialog.OkBtn().click();
            });
        EXPECT_TRUE(program.Messages.empty());
    }
    // The first program is gone by now, so the red bar has to come from the file. The two colours
    // nobody touched are checked as well, since saving must not disturb them.
    ShownProgram restarted(Drives());
    EXPECT_EQ(restarted.Main().Rootline1->BarColor(), clRed);
    EXPECT_EQ(restarted.Main().Rootline1->Color(), clWindow);
    EXPECT_EQ(restarted.Main().Rootline1->BarTextColor(), clBlack);
    EXPECT_TRUE(restarted.Messages.empty());
}

} // namespace
