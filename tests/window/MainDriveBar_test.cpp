/*
 * Checks the bar of drive buttons and the read that a click on one starts: what is disabled
 * meanwhile, and what title, status bar, button mark and tree show afterwards. The drives are
 * scratch folders entered in a DriveTable, so a test can add or remove one by setting another
 * table. A click returns when its read is over, so whatever has to happen during a read is queued
 * first with DuringTheRead. Settle then lets events run that were left for later, such as a
 * postponed close.
 */
#include "platform/DriveSpace.h"
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"
#include "tree/SizeText.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gmock/gmock.h>

namespace {

TEST(DriveBar, HasOneButtonPerDriveOfTheTable) {
    ShownProgram program(DriveTable({{'a', kRemovableDrive, "/media/floppy", "vfat", "/dev/fd0"},
                                     FixedDrive('c', "/"),
                                     {'d', kNetworkDrive, "/mnt/share", "nfs4", "server:/"}}));
    // Buttons stand 46 pixels apart: 5, 51, 97. The range checked at the end is one past the right
    // edge of the last button, so 140 means a width of 43 and a gap of 3.
    const struct {
        char Letter;
        int Left;
        TDriveTypes Kind;
        const char* Tip;
    } expected[] = {{'a', 5, dbFloppy, "/media/floppy"},
                    {'c', 51, dbFixed, "/"},
                    {'d', 97, dbNetwork, "/mnt/share"}};

    const std::vector<TDriveButton*>& buttons = program.Main().DriveButtons();
    ASSERT_EQ(buttons.size(), 3u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(expected[i].Letter);
        EXPECT_EQ(buttons[i]->DriveLetter(), expected[i].Letter);
        EXPECT_EQ(buttons[i]->pos(), QPoint(expected[i].Left, 7));
        EXPECT_EQ(buttons[i]->DriveType(), expected[i].Kind);
        EXPECT_EQ(buttons[i]->toolTip(), expected[i].Tip);
        EXPECT_FALSE(buttons[i]->Border());
    }
    EXPECT_EQ(program.Main().DriveBarRange(), 140);
}

void SaveArtifact(const QImage& image, const QString& name) {
    // Without this variable no picture is written, and a failed save does not fail the test.
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + "/" + name);
}

// Runs `check` at the first chance the read gives the event loop, that is
// while the drive's tree is being read.
void DuringTheRead(const std::function<void()>& check) {
    // Call this before the click that starts the read. The timer fires when events are next
    // handled, so if the click handles none, check stays queued and runs in a later Settle. What
    // check refers to must live that long.
    QTimer::singleShot(0, check);
}

// Two drives on small trees of their own, and one whose folder is gone.
struct ReadFixture : testing::Test {
    ReadFixture() {
        for (const char* folder : {"d/a/x", "d/a/y", "d/b", "e/one/two/three", "e/four"})
            Scratch.MakeDirectory(folder);
        Scratch.WriteFile("d/a/x/file", std::string(3000, 'x'));
        Scratch.WriteFile("e/four/file", std::string(5000, 'y'));
    }
    ScratchDirectory Scratch;
    // Scratch is declared first because the table needs its path, and so it also outlives the
    // program. The folders of d and e are made in the constructor body, after the program has
    // started; that is early enough, as a drive's tree is read on a click. The folder of f is not
    // made, which gives the tests a drive that fails.
    ShownProgram Program{
        DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d"),
                    FixedDrive('e', Scratch / "e"), FixedDrive('f', Scratch / "gone")})};
    TDiskspanMain& Main = Program.Main();

    std::string StatusOf(char letter) const {
        // Drives are numbered from a = 1, so 'd' gives 4.
        const int drive = letter - 'a' + 1;
        return std::string(1, letter) + ": " + StatusSizeText(FreeSpace(drive)) + " free, " +
               StatusSizeText(TotalSize(drive)) + " total";
    }
    std::vector<char> MarkedDrives() const {
        std::vector<char> marked;
        for (TDriveButton* button : Main.DriveButtons()) {
            if (button->Border())
                marked.push_back(button->DriveLetter());
        }
        return marked;
    }
    const TOutlineNode* TopNode() const { return Main.Rootline1->Tree().TopNode(); }
};

TEST_F(ReadFixture, ClickReadsTheDriveBehindTheReadingDialog) {
    // Leaves file-size mode first, so that the checks after the read can tell whether the read
    // went back to it.
    Main.ShowAllocatedSizeMnu->trigger();
    bool dialogShown = false, commandsDisabled = false;
    // The results are kept in variables and checked after the click, so a callback that never ran
    // fails the test as well.
    DuringTheRead([&] {
        dialogShown = Program.BuildingDlg().isVisible();
        commandsDisabled = !Main.ShowFileSizeMnu->isEnabled() &&
                           !Main.ShowAllocatedSizeMnu->isEnabled() &&
                           !Main.Setcolors1->isEnabled() && !Main.AboutRootline1->isEnabled() &&
                           !Main.ColorBtn->isEnabled() && !Main.ToggleShowSize->isEnabled() &&
                           !Main.Rootline1->isEnabled();
    });
    // Other programs may write to the drive meanwhile.
    const std::string statusBefore = StatusOf('d');
    ShownProgram::Click(Program.Button('d'));
    const std::string statusAfter = StatusOf('d');

    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(commandsDisabled);
    EXPECT_FALSE(Program.BuildingDlg().isVisible());
    EXPECT_TRUE(Main.ShowFileSizeMnu->isEnabled());
    EXPECT_TRUE(Main.Rootline1->isEnabled());
    ASSERT_NE(TopNode(), nullptr);
    EXPECT_EQ(TopNode()->TotalSize[smFileSize], 3000);
    EXPECT_EQ(Main.Rootline1->RowCount(), 3); // d: expanded, a and b under it
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
    // Free space may change between the two samples, so the text may match either of them.
    EXPECT_THAT(Main.StatBar->text().toStdString(),
                testing::AnyOf(testing::Eq(statusBefore), testing::Eq(statusAfter)));
    SaveArtifact(Main.grab().toImage(), "main-window-after-read.png");
    EXPECT_EQ(MarkedDrives(), std::vector<char>{'d'});
    // back in file-size mode after the read
    EXPECT_EQ(Main.Rootline1->SizeMode(), smFileSize);
    EXPECT_TRUE(Main.ShowFileSizeMnu->isChecked());
    EXPECT_FALSE(Main.ShowAllocatedSizeMnu->isChecked());
    EXPECT_FALSE(Main.ToggleShowSize->isChecked());
    EXPECT_EQ(Main.SizeStateLabel->text(), "File size");
    EXPECT_TRUE(Program.Messages.empty());

    // The mark moves with the next read.
    ShownProgram::Click(Program.Button('e'));
    EXPECT_EQ(MarkedDrives(), std::vector<char>{'e'});
    EXPECT_EQ(TopNode()->TotalSize[smFileSize], 5000);
    EXPECT_EQ(Main.windowTitle(), "Rootline - e:\\");
}

std::vector<char> Letters(const TDiskspanMain& main) {
    std::vector<char> letters;
    for (const TDriveButton* button : main.DriveButtons())
        letters.push_back(button->DriveLetter());
    return letters;
}

TEST_F(ReadFixture, DrivesComeAndGoWhileTheProgramRuns) {
    Main.ReadFolder(QString::fromStdString(Scratch / "e/one"));
    ShownProgram::Settle();
    // The address identifies the button object, to show later that d's button was kept and not
    // built anew. The position of e is copied, because its button will be gone.
    const TDriveButton* d = &Program.Button('d');
    const QPoint eAt = Program.Button('e').pos();
    Scratch.MakeDirectory("g/sub");
    Scratch.WriteFile("g/sub/file", std::string(700, 'g'));

    // e is unmounted, g mounted.
    DriveTable::SetCurrent(
        DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d"),
                    FixedDrive('f', Scratch / "gone"), FixedDrive('g', Scratch / "g")}));
    // Setting the table does not by itself settle what the bar shows; this call brings the buttons
    // in line with it.
    Main.UpdateDriveBar();
    ShownProgram::Settle();

    EXPECT_EQ(Letters(Main), (std::vector<char>{'c', 'd', 'f', 'g'}));
    EXPECT_EQ(&Program.Button('d'), d) << "a drive that stays keeps its button";
    EXPECT_EQ(Program.Button('f').pos(), eAt) << "no gap where e was";
    EXPECT_EQ(Program.Button('g').toolTip().toStdString(), Scratch / "g");
    EXPECT_EQ(Main.DriveBarRange(), Program.Button('g').geometry().right() + 1);
    // The tree read from e stays, and the status bar says where it came from.
    ASSERT_NE(TopNode(), nullptr);
    EXPECT_EQ(TopNode()->Name(), "one");
    EXPECT_EQ(Main.StatBar->text(), "e: the drive is gone");
    ASSERT_NE(Main.LiveLabel, nullptr);
    EXPECT_EQ(Main.LiveLabel->text(), "Drive gone: not live");
    EXPECT_TRUE(MarkedDrives().empty());
    // With a row selected, the commands cannot be disabled merely for want of a selection. Those
    // that need the drive are off, while copying a path works from the tree alone.
    Main.Rootline1->SetRow(0);
    Main.UpdateFolderCommands();
    EXPECT_FALSE(Main.ReadAgain1->isEnabled());
    EXPECT_FALSE(Main.ReadFolderAgain1->isEnabled());
    EXPECT_FALSE(Main.OpenInFileManager1->isEnabled());
    EXPECT_TRUE(Main.CopyPath1->isEnabled());

    // A folder on the new drive is read as g's.
    Main.ReadFolder(QString::fromStdString(Scratch / "g/sub"));
    ShownProgram::Settle();
    EXPECT_EQ(Main.windowTitle(), "Rootline - g:\\sub");
    EXPECT_EQ(Main.StatBar->text().toStdString(), StatusOf('g'));
    EXPECT_EQ(MarkedDrives(), std::vector<char>{'g'});
    EXPECT_TRUE(Main.ReadAgain1->isEnabled());
    EXPECT_TRUE(Program.Messages.empty());
}

TEST_F(ReadFixture, TheDriveBarFollowsADriveThatWentDuringTheReadOnceItEnds) {
    std::vector<char> during;
    // Both e and f leave the table while e is being read. The bar has to wait: the click on e's
    // button is still in progress, so during holds four letters and the two buttons go once the
    // read has ended.
    DuringTheRead([&] {
        DriveTable::SetCurrent(DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d")}));
        Main.UpdateDriveBar();
        during = Letters(Main);
    });
    ShownProgram::Click(Program.Button('e'));
    ShownProgram::Settle();

    EXPECT_EQ(during, (std::vector<char>{'c', 'd', 'e', 'f'}));
    EXPECT_EQ(Letters(Main), (std::vector<char>{'c', 'd'}));
    ASSERT_NE(TopNode(), nullptr);
    // The files were still on the disk, so the read finishes with its 5000 bytes although the
    // drive has left the table.
    EXPECT_EQ(TopNode()->TotalSize[smFileSize], 5000);
    EXPECT_EQ(Main.StatBar->text(), "e: the drive is gone");
}

TEST_F(ReadFixture, DriveThatDoesNotAnswerChangesNothing) {
    // A good read of d first, so that there is a status, title, mark and tree which the failed
    // read of f must leave alone.
    ShownProgram::Click(Program.Button('d'));
    const QString status = Main.StatBar->text(), caption = Main.windowTitle();
    bool dialogShown = false;
    // Queued after the read of d, which would otherwise have used it up. The flag records that the
    // callback ran, not that the dialog was visible.
    DuringTheRead([&] { dialogShown = true; });

    ShownProgram::Click(Program.Button('f'));

    ASSERT_EQ(Program.Messages.size(), 1u);
    EXPECT_EQ(Program.Messages[0].Text, "Disk drive not ready. Unable to read disk.");
    EXPECT_EQ(Program.Messages[0].Caption, "Error");
    EXPECT_EQ(Program.Messages[0].Buttons, TMessageButtons::Abort);
    EXPECT_EQ(Program.Messages[0].Icon, TMessageIcon::Error);
    ShownProgram::Settle();
    EXPECT_TRUE(dialogShown); // the timer ran only after the click
    EXPECT_FALSE(Program.BuildingDlg().isVisible());
    EXPECT_EQ(Main.StatBar->text(), status);
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_EQ(MarkedDrives(), std::vector<char>{'d'});
    ASSERT_NE(TopNode(), nullptr);
    EXPECT_EQ(TopNode()->TotalSize[smFileSize], 3000);
}

TEST_F(ReadFixture, CancelledReadEndsSilentlyWithAnEmptyView) {
    ShownProgram::Click(Program.Button('d'));
    const QString status = Main.StatBar->text(), caption = Main.windowTitle();
    DuringTheRead([&] {
        // twice is as once
        for (int i = 0; i < 2; ++i)
            Program.BuildingDlg().findChild<QPushButton*>("CancelBtn")->click();
    });

    ShownProgram::Click(Program.Button('e'));

    EXPECT_TRUE(Program.Messages.empty());
    EXPECT_FALSE(Program.BuildingDlg().isVisible());
    // Unlike a drive that does not answer, a cancelled read has already given up the earlier tree,
    // so neither it nor the mark of d comes back. The status bar and title still show d, as they
    // change with a read that completes.
    EXPECT_EQ(TopNode(), nullptr);
    EXPECT_TRUE(MarkedDrives().empty());
    EXPECT_EQ(Main.StatBar->text(), status);
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_FALSE(Main.ReadRunning());
    EXPECT_TRUE(Main.ShowFileSizeMnu->isEnabled());
}

TEST_F(ReadFixture, CommandsDuringAReadAreIgnored) {
    bool stillReading = false;
    DuringTheRead([&] {
        // This click comes back while the read of d is still running, as stillReading shows: it
        // neither starts a second read nor waits for one.
        ShownProgram::Click(Program.Button('e'));
        Main.ShowAllocatedSizeMnu->trigger();
        // Called directly, past the menu item that is disabled during a read, so the method has to
        // refuse by itself.
        Main.SelectSizeMode(smAllocatedSize);
        stillReading = Main.ReadRunning() && Program.BuildingDlg().isVisible();
    });

    ShownProgram::Click(Program.Button('d'));

    EXPECT_TRUE(stillReading);
    EXPECT_TRUE(Program.Messages.empty());
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
    EXPECT_EQ(MarkedDrives(), std::vector<char>{'d'});
    EXPECT_EQ(Main.Rootline1->SizeMode(), smFileSize);
    EXPECT_FALSE(Main.ShowAllocatedSizeMnu->isChecked());
}

TEST_F(ReadFixture, ClosingDuringAReadCancelsItThenCloses) {
    bool openAfterClose = false;
    DuringTheRead([&] {
        // During a read, close() requests the cancel and leaves the window open, because the read
        // is still running further up the call stack.
        Main.close();
        openAfterClose = Main.isVisible();
    });

    ShownProgram::Click(Program.Button('d'));

    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(TopNode(), nullptr);
    EXPECT_FALSE(Program.BuildingDlg().isVisible());
    // The postponed close is carried out by the time the events have been handled; the user need
    // not close a second time.
    ShownProgram::Settle();
    EXPECT_FALSE(Main.isVisible());
}

} // namespace
