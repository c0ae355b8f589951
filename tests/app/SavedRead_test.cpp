/*
 * Checks saving a read to a file and opening it again in the main window. The fixture reads a real
 * folder and keeps a list of its node sizes; the tests save, reload or damage the file and compare
 * the tree, captions and menu state with that starting point. The command line scan serves as an
 * independent reference for the saved bytes. Both must use the same cluster size, or the allocated
 * sizes would differ.
 */
#include "app/ScanLines.h"
#include "app/SizeText.h"
#include "platform/EInOutError.h"
#include "support/FileBytes.h"
#include "support/TreeShape.h"
#include "tests/app/FolderFixture.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <gmock/gmock.h>

namespace {

// What rootline-scan --bytes writes for a folder.
std::string ScanOutput(const std::string& folder, std::int64_t clusterSize) {
    // The single quotes keep spaces in the folder's path from splitting it into several shell
    // arguments.
    const std::string command = std::string(ROOTLINE_BINARY_DIR) +
                                "/rootline-scan --bytes --cluster " + std::to_string(clusterSize) +
                                " '" + folder + "'";
    std::string output;
    // If the command cannot be started the result stays empty, and the comparison with the saved
    // file then fails.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// Every node's name, level and four sizes, in pre-order.
std::vector<std::string> Sizes(const TOutlineNode& node) {
    // Own sizes are listed beside totals so that a tree with right totals but bytes booked to the
    // wrong folder is still noticed.
    std::vector<std::string> sizes{
        std::to_string(node.Level()) + " " + std::string(node.Name()) + " " +
        std::to_string(node.OwnSize(smAllocatedSize)) + " " + std::to_string(node.OwnSize(smFileSize)) + " " +
        std::to_string(node.TotalSize[0]) + " " + std::to_string(node.TotalSize[1])};
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        for (std::string& line : Sizes(*node.ChildAt(i)))
            sizes.push_back(std::move(line));
    }
    return sizes;
}

struct SavedReadFixture : FolderFixture {
    SavedReadFixture() {
        Read("d");
        Read0 = Sizes(*TopNode());
        // The top's line starts with "1 ", so its name begins at position 2 and the next space
        // ends it. Cutting there turns "1 d: 5 ..." into " 5 ...", leaving just the sizes.
        Read0.front() = Read0.front().substr(Read0.front().find(' ', 2)); // the top's name differs
        ClusterSize = View.DirectoryRead().ClusterSize();
    }
    std::vector<std::string> Read0;
    std::int64_t ClusterSize = 0;
    std::string SaveFile = Scratch / "saved.txt";
};

TEST_F(SavedReadFixture, SavedReadIsWhatTheScanWritesAndOpensAsTheSameTree) {
    SelectRow("a");
    Main.ZoomIn1->trigger(); // the whole read is saved, not the zoomed part
    Main.SaveRead(QString::fromStdString(SaveFile));
    // Compared byte for byte, so line ends, escapes and the order of folders must agree as well as
    // the numbers.
    EXPECT_EQ(ReadBytes(SaveFile), ScanOutput(Scratch / "d", ClusterSize));

    Main.OpenSavedRead(QString::fromStdString(SaveFile));
    std::vector<std::string> loaded = Sizes(*TopNode());
    // The level is checked here because the next line cuts it off together with the name.
    EXPECT_EQ(loaded.front().substr(0, 2), "1 ");
    loaded.front() = loaded.front().substr(loaded.front().find(' ', 2));
    EXPECT_EQ(loaded, Read0);
    EXPECT_EQ(BrokenInvariant(View.Tree()), "");
    EXPECT_EQ(Main.windowTitle().toStdString(),
              FirstCharacters("Rootline - saved.txt: " + Scratch / "d", 90));
    EXPECT_EQ(Main.StatBar->text(), "Saved read: saved.txt");
    EXPECT_FALSE(Program.Button('d').Border());
    EXPECT_EQ(View.SizeMode(), smFileSize);
    // The bars are scaled to the top's total in the mode shown, so the scale has to change with
    // the mode below.
    EXPECT_EQ(View.BarScale(), TopNode()->TotalSize[smFileSize]);
    Main.ShowAllocatedSizeMnu->trigger();
    EXPECT_EQ(View.BarScale(), TopNode()->TotalSize[smAllocatedSize]);

    // Its paths are those of the machine that read it; nothing to open here.
    SelectRow("a");
    Main.CopyPath1->trigger();
    // The copied path comes from the top name stored in the file, not from a drive letter.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Scratch / "d/a");
    EXPECT_THAT(Enabled(), testing::ElementsAre("&Copy path", "Zoom &in"));
    Main.ZoomIn1->trigger();
    EXPECT_EQ(Main.windowTitle().toStdString(),
              FirstCharacters("Rootline - saved.txt: " + Scratch / "d/a", 90));

    // A saved read saves again as it came.
    Main.SaveRead(QString::fromStdString(Scratch / "again.txt"));
    // The view is zoomed in again at this point, so this also shows that a zoomed saved read is
    // written whole.
    EXPECT_EQ(ReadBytes(Scratch / "again.txt"), ReadBytes(SaveFile));

    // The next read is captioned as a read again.
    Read("d/a");
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
    EXPECT_TRUE(Program.Button('d').Border());
}

TEST_F(SavedReadFixture, DamagedOrMissingFileChangesNothing) {
    Main.SaveRead(QString::fromStdString(SaveFile));
    std::string damaged = ReadBytes(SaveFile);
    // The insertion point lies after the first line's end and before the second line's own tab,
    // which gives that line three tabs where one is the most allowed.
    damaged.insert(damaged.find("\r\n\t") + 2, "\t\t"); // the second line two levels too deep
    const std::string damagedFile = Scratch.WriteFile("damaged.txt", damaged);
    const QString caption = Main.windowTitle(), status = Main.StatBar->text();

    // A try block instead of EXPECT_THROW, because the line number and the message are checked
    // too.
    try {
        Main.OpenSavedRead(QString::fromStdString(damagedFile));
        ADD_FAILURE() << "taken";
    } catch (const ESavedReadError& error) {
        EXPECT_EQ(error.Line, 2);
        EXPECT_THAT(error.what(),
                    testing::StartsWith("The saved read damaged.txt cannot be opened: "
                                        "line 2: indented more than one level"));
    }
    // A file that cannot be opened is reported by a different exception type than one with bad
    // contents.
    EXPECT_THROW(Main.OpenSavedRead(QString::fromStdString(Scratch / "gone.txt")), EInOutError);

    // The tree must be the one read before, which means that a file is checked in full before the
    // shown read is given up.
    std::vector<std::string> now = Sizes(*TopNode());
    now.front() = now.front().substr(now.front().find(' ', 2));
    EXPECT_EQ(now, Read0);
    EXPECT_EQ(TopNode()->Name(), "d:");
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_EQ(Main.StatBar->text(), status);
    EXPECT_TRUE(Program.Button('d').Border());
    EXPECT_EQ(Main.ShownRead().Kind, TShownRead::Folder);
}

TEST_F(SavedReadFixture, SaveIsOfferedOnlyWithATree) {
    EXPECT_TRUE(Main.SaveRead1->isEnabled());
    EXPECT_EQ(Main.SaveRead1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Queued before the read starts, because ReadFolder does not return until it is finished or
    // cancelled; the click runs when the read lets events through.
    QTimer::singleShot(
        0, [&] { Program.BuildingDlg().findChild<QPushButton*>("CancelBtn")->click(); });
    EXPECT_THROW(Main.ReadFolder(QString::fromStdString(Scratch / "d")), EAbort);
    // A cancelled read leaves no tree at all, not even the one shown before, so there is nothing
    // to save, while opening a file stays possible.
    EXPECT_EQ(TopNode(), nullptr);
    EXPECT_FALSE(Main.SaveRead1->isEnabled());
    EXPECT_TRUE(Main.OpenSavedRead1->isEnabled());
}

} // namespace
