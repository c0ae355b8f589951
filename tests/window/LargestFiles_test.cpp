/*
 * Runs the largest-files command on a selected folder and checks the rows, tooltip and copied path
 * of its window. The fixture adds its files before it reads d, so the tree on screen knows them;
 * the tests then change the disk or the size mode and trigger the command on a row. The window
 * does not exist until a listing has succeeded, which is why a null Window() counts as proof that
 * nothing was opened.
 */
#include "dialogs/LargestFilesWindow.h"
#include "dialogs/ReadingDialog.h"
#include "platform/FolderError.h"
#include "tests/window/FolderFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QTreeWidget>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Below a: a written file of 9000 bytes, a sparse one of 20000 that occupies
// one block, and x's 3000 bytes; beside a, notes (10 bytes) is not below it.
struct LargestFilesFixture : FolderFixture {
    LargestFilesFixture() {
        Scratch.WriteFile("d/a/y/written", std::string(9000, 'w'));
        const std::string sparse = Scratch / "d/a/sparse";
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        // One byte written at offset 19999 makes the file 20000 bytes long while the gap before it
        // takes no blocks.
        EXPECT_EQ(::pwrite(fd, "s", 1, 19999), 1);
        ::close(fd);
        Read("d");
        View.DirectoryRead().SetReadThreads(3);
    }
    ~LargestFilesFixture() override { Program.Messages.clear(); }

    TLargestFilesWindow* Window() { return Main.LargestFilesWnd; }
    // Each row's texts, the columns joined by "|".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        QTreeWidget* list = Window()->List;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QStringList texts;
            for (const int column : {0, 1, 2, 3})
                texts << list->topLevelItem(row)->text(column);
            rows.push_back(texts.join('|').toStdString());
        }
        return rows;
    }
};

TEST_F(LargestFilesFixture, ListsTheFilesBelowTheFolderLargestFirstInTheSizeMode) {
    // The first column follows the size mode, the next two give length and occupied bytes. For
    // written, 9000 / 1024 is 8.8 Kb, and its three blocks of 4096 make 12,288 bytes or 12 Kb.
    // Sparse leads by length but falls behind written by blocks; there it ties with x/file at
    // 4,096 and is expected first.
    const struct {
        TSizeMode Mode;
        std::vector<std::string> Rows;
    } cases[] = {
        {smFileSize,
         {"20 Kb|20,000|4,096|sparse", "8.8 Kb|9,000|12,288|y/written",
          "2.9 Kb|3,000|4,096|x/file"}},
        {smAllocatedSize,
         {"12 Kb|9,000|12,288|y/written", "4.0 Kb|20,000|4,096|sparse",
          "4.0 Kb|3,000|4,096|x/file"}},
    };
    // The expected texts hold commas between thousands, which depend on the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& test : cases) {
        SCOPED_TRACE("size mode " + std::to_string(test.Mode));
        Main.SelectSizeMode(test.Mode);
        SelectRow("a");
        Main.LargestFiles1->trigger();
        ShownProgram::Settle();
        ASSERT_NE(Window(), nullptr);
        EXPECT_TRUE(Window()->isVisible());
        EXPECT_EQ(Rows(), test.Rows);
        EXPECT_TRUE(Program.Messages.empty());
    }
    // The row's name and folder as its tooltip; Copy path gives the whole path.
    QTreeWidget* list = Window()->List;
    // The loop ended in allocated mode, so the first row is y/written.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(list->topLevelItem(0)->toolTip(3).toStdString(), "written\n" + (Scratch / "d/a/y"));
    Window()->CopyPathAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Scratch / "d/a/y/written");
}

TEST_F(LargestFilesFixture, ACancelLeavesTheWindowAndTheTreeAsTheyWere) {
    SelectRow("a");
    Main.LargestFiles1->trigger();
    ShownProgram::Settle();
    const std::vector<std::string> before = Rows();
    // Hidden first, so that a window shown by the cancelled command would be noticed.
    Window()->hide();
    Scratch.WriteFile("d/a/later", std::string(90000, 'l'));
    // Taken from the tree in memory, which has not seen the new file. A fresh read of d would
    // raise it by 90000.
    const std::int64_t total = TopNode()->TotalSize[smFileSize];
    SelectRow("b");
    // Queued before the trigger, so the cancel arrives once the command lets events run.
    QTimer::singleShot(0, [this] { Main.BuildingDlg->CancelBtnClick(); });
    Main.LargestFiles1->trigger();
    ShownProgram::Settle();
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(TopNode()->TotalSize[smFileSize], total);
    EXPECT_EQ(SelectedName(), "b");
    EXPECT_FALSE(Main.ReadRunning());
    EXPECT_TRUE(Program.Messages.empty());
    // The dialog's Cancel is the tree's again.
    Main.BuildingDlg->CancelBtnClick();
    EXPECT_TRUE(View.DirectoryRead().CancelRequested());
}

TEST_F(LargestFilesFixture, AFolderThatIsGoneIsSaidAndASavedReadHasNone) {
    SelectRow("b");
    std::filesystem::remove_all(Scratch / "d/b");
    // The row of b is still in the tree although the folder has left the disk. The handler is
    // called directly, so its exception reaches this test.
    EXPECT_THROW(Main.LargestFiles1Click(), EFolderError);
    EXPECT_EQ(Window(), nullptr);

    const std::string saved = Scratch / "saved.txt";
    Main.SaveRead(QString::fromStdString(saved));
    Main.OpenSavedRead(QString::fromStdString(saved));
    SelectRow("a");
    Main.UpdateFolderCommands();
    EXPECT_FALSE(Main.LargestFiles1->isEnabled());
    EXPECT_NE(Main.LargestFiles1->statusTip().indexOf("saved read"), -1);
    Main.LargestFiles1->trigger();
    EXPECT_EQ(Window(), nullptr);
}

} // namespace
