/*
 * Drives the main window over a real scratch folder shown as drive d and checks what a comparison
 * with a saved read shows. The fixture's constructor reads the folder, saves that read, changes
 * the folder on disk and reads again, so a test starts with a current tree and an older saved
 * read, not yet compared. Tests then start the comparison and mostly check it as text, through
 * Rows() and the status line. The fixture's members depend on their order: the scratch folder and
 * the environment have to be ready before the program starts, and last until it has ended.
 */
#include "formats/SavedReadFile.h"
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"
#include "tree/view/RootlineLayout.h"
#include "window/Comparison.h"
#include "window/LiveTotals.h"

#include <QAction>
#include <QLabel>
#include <filesystem>
#include <fstream>

namespace {

// Drive d as saved: keep (1024 bytes), grow (1024), shrink (10240), gone
// (4096, and gone/deep 1024); then grow gets 2048 more, shrink loses 8192,
// gone goes and new (1024) comes.
struct ComparisonFixture : testing::Test {
    // The read has to be saved before the files change, and the second read has to come after. The
    // saved file lies beside d, not in it, so it adds nothing to the sizes.
    ComparisonFixture() {
        Scratch.WriteFile("d/keep/f", std::string(1024, 'k'));
        Scratch.WriteFile("d/grow/f", std::string(1024, 'g'));
        Scratch.WriteFile("d/shrink/f", std::string(10240, 's'));
        Scratch.WriteFile("d/gone/f", std::string(3072, 'o'));
        Scratch.WriteFile("d/gone/deep/f", std::string(1024, 'o'));
        Main.ReadFolder(QString::fromStdString(Scratch / "d"));
        Main.SaveRead(QString::fromStdString(Saved));
        Scratch.WriteFile("d/grow/more", std::string(2048, 'g'));
        Scratch.WriteFile("d/shrink/f", std::string(2048, 's'));
        std::filesystem::remove_all(Scratch / "d/gone");
        Scratch.WriteFile("d/new/f", std::string(1024, 'n'));
        Main.ReadAgain1Click();
        ShownProgram::Settle();
    }
    ~ComparisonFixture() override { Program.Messages.clear(); }

    // Every row as a screen reader hears it: name, size text and marks (but
    // the live outline's, which come and go).
    std::string Rows() {
        std::string rows;
        for (int row = 0; row < View.AccessibleRowCount(); ++row) {
            const TAccessibleRows::TRow heard = View.AccessibleRow(row);
            // Drops the text from the last comma on. Without a comma rfind gives npos, and the
            // whole text stays.
            std::string text = heard.Description.substr(0, heard.Description.rfind(','));
            if (const std::size_t changed = text.find(ChangedMark); changed != std::string::npos)
                text.erase(changed, std::string(ChangedMark).size());
            rows += heard.Name + " " + text + "\n";
        }
        return rows;
    }
    // Rows count from 0, while VisibleNode is asked for row + 1. A name that is not among the
    // visible rows, such as one in a closed folder, gives nullptr.
    TOutlineNode* Row(const std::string& name) {
        for (std::int32_t row = 0; row < View.RowCount(); ++row) {
            TOutlineNode* node = View.RootNode()->VisibleNode(row + 1);
            if (node->Name() == name)
                return node;
        }
        return nullptr;
    }
    // If no visible row has the name, the selection stays where it was and nothing fails.
    void SelectRow(const std::string& name) {
        for (std::int32_t row = 0; row < View.RowCount(); ++row) {
            if (View.RootNode()->VisibleNode(row + 1)->Name() == name)
                View.SetRow(row);
        }
    }
    std::string Status() const { return Main.StatBar->text().toStdString(); }

    // Members are made from the top down and destroyed from the bottom up, so the folder is there
    // before the paths below are built from it, and outlasts the program.
    ScratchDirectory Scratch;
    const std::string Saved = Scratch / "saved-2027-01-01.txt";
    // Order by size is kept in the user's configuration, and the trash is in
    // the user's data folder: the test's own.
    struct ScratchHome {
        explicit ScratchHome(const std::string& folder) {
            for (const char* name : kNames)
                qputenv(name, QByteArray::fromStdString(folder + "/" + name));
        }
        ~ScratchHome() {
            // A variable that was not set before comes back as a null QByteArray, which differs
            // from an empty one, and is unset again instead of being set to nothing.
            for (std::size_t i = 0; i < std::size(kNames); ++i) {
                if (Before[i].isNull())
                    qunsetenv(kNames[i]);
                else
                    qputenv(kNames[i], Before[i]);
            }
        }
        static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        // Member initializers run before the constructor's body, so these are the values from
        // before it overwrites them.
        const QByteArray Before[2] = {qgetenv(kNames[0]), qgetenv(kNames[1])};
    } Home{Scratch / "home"};
    // Has to stay below Home, so that the program starts with the test's own folders in the
    // environment.
    ShownProgram Program{DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d")})};
    TDiskspanMain& Main = Program.Main();
    TRootline& View = *Main.Rootline1;
};

TEST_F(ComparisonFixture, EveryRowShowsItsChangeAndGoneFoldersStandUnderTheirParent) {
    // Kept to show later that adding the gone row leaves the total alone.
    const std::int64_t total = View.Tree().TopNode()->TotalSize[smFileSize];
    // The top is open and shows just its own files, of which it has none: 0.0 Kb.
    EXPECT_EQ(Rows(), "d: 0.0 Kb\ngrow 3.0 Kb\nkeep 1.0 Kb\nnew 1.0 Kb\nshrink 2.0 Kb\n");
    Main.CompareWithSavedRead(QString::fromStdString(Saved));
    // gone is one row of 3072 + 1024 = 4096 bytes; its subfolder deep gets none of its own. shrink
    // went from 10240 to 2048 bytes, so -8192 shows as 8.0 Kb less, written with the minus sign
    // U+2212 and not a hyphen.
    EXPECT_EQ(Rows(), "d: 0.0 Kb (0)\n"
                      "gone 4.0 Kb (gone)\n"
                      "grow 3.0 Kb (+2.0 Kb)\n"
                      "keep 1.0 Kb (0)\n"
                      "new 1.0 Kb (new)\n"
                      "shrink 2.0 Kb (\u22128.0 Kb)\n");
    // The status line tells the change of the whole read: 7168 bytes now against 16384 saved is
    // -9216, or 9.0 Kb less.
    EXPECT_EQ(Status(), "Since saved-2027-01-01.txt: \u22129.0 Kb");
    // The gone row adds nothing to the totals, and is never acted on or saved.
    EXPECT_EQ(View.Tree().TopNode()->TotalSize[smFileSize], total);
    SelectRow("gone");
    Main.UpdateFolderCommands();
    // These commands need a folder on disk, and a gone row has none.
    for (QAction* command : {Main.MoveToTrash1, Main.ReadFolderAgain1, Main.OpenInFileManager1,
                             Main.CopyPath1, Main.LargestFiles1})
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
    // Saving while comparing has to write the folders that exist, without the gone rows that the
    // comparison put into the tree.
    const std::string resaved = Scratch / "resaved.txt";
    Main.SaveRead(QString::fromStdString(resaved));
    std::ifstream file(resaved);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;

    // The tooltip's sizes in bytes, in the size mode shown.
    const std::string tip = [&] {
        // The point lies two pixels inside the selected row's cell, so the tooltip is that row's.
        const TRect cell = View.CellRect(0, View.Row());
        return Main.RowToolTipAt(cell.Left + 2, cell.Top + 2);
    }();
    EXPECT_NE(tip.find("Since saved-2027-01-01.txt: gone; it held 4,096 bytes"), std::string::npos)
        << tip;
    SelectRow("grow");
    const TRect cell = View.CellRect(0, View.Row());
    EXPECT_NE(Main.RowToolTipAt(cell.Left + 2, cell.Top + 2)
                  .find("Since saved-2027-01-01.txt: +2.0 Kb, from 1,024 to 3,072 bytes"),
              std::string::npos);

    // An open row shows its own files' change; a gone folder's folders are in its size.
    Row("d:")->SetExpanded(false);
    // Closed, the top shows its whole subtree: 7168 bytes are 7.0 Kb, and its change is now that
    // of the whole read.
    EXPECT_EQ(Rows(), "d: 7.0 Kb (\u22129.0 Kb)\n");

    Main.StopComparing1Click();
    // Opened again to show that the gone row left with the comparison and that the marks are off
    // the other rows.
    Row("d:")->SetExpanded(true);
    EXPECT_EQ(Rows(), "d: 0.0 Kb\ngrow 3.0 Kb\nkeep 1.0 Kb\nnew 1.0 Kb\nshrink 2.0 Kb\n");
    EXPECT_EQ(Status().find("Since"), std::string::npos);
    EXPECT_TRUE(Program.Messages.empty());
}

TEST_F(ComparisonFixture, OrderByChangePutsTheLargestGrowthFirstWhileComparing) {
    EXPECT_FALSE(Main.OrderByChange1->isEnabled());
    // Chosen first, so that there is an order to come back to when the comparison ends.
    Main.OrderBySize1->trigger();
    Main.CompareWithSavedRead(QString::fromStdString(Saved));
    ASSERT_TRUE(Main.OrderByChange1->isEnabled());
    SelectRow("keep");
    Main.OrderByChange1->trigger();
    EXPECT_FALSE(Main.OrderBySize1->isChecked());
    // Starts at row 1 to leave out the top, which is not sorted among its children.
    auto names = [&] {
        std::string shown;
        for (std::int32_t row = 1; row < View.RowCount(); ++row)
            shown += std::string(View.RootNode()->VisibleNode(row + 1)->Name()) + " ";
        return shown;
    };
    // The changes in this order are +2048, +1024, 0, -4096 and -8192: a gone folder is sorted by
    // its loss, not put at the end.
    EXPECT_EQ(names(), "grow new keep gone shrink ");
    // The selection follows the folder to its new place and does not stay on the row number.
    EXPECT_EQ(View.SelectedRowNode()->Name(), "keep");
    // It follows the size mode: in allocated size every file takes whole units.
    Main.SelectSizeMode(smAllocatedSize);
    EXPECT_EQ(View.ChildOrder(), TChildOrder::Change);
    EXPECT_EQ(View.SelectedRowNode()->Name(), "keep");

    // Ending the comparison ends the order by change, back to the order chosen before.
    Main.StopComparing1Click();
    EXPECT_FALSE(Main.OrderByChange1->isChecked());
    EXPECT_FALSE(Main.OrderByChange1->isEnabled());
    EXPECT_TRUE(Main.OrderBySize1->isChecked());
    EXPECT_EQ(View.ChildOrder(), TChildOrder::Size);
    EXPECT_EQ(names().find("gone"), std::string::npos);
}

TEST_F(ComparisonFixture, TheChangesFollowReadAgainAReReadOfOneFolderAndTheLiveOutline) {
    Main.CompareWithSavedRead(QString::fromStdString(Saved));
    // A re-read of one folder: its change and the read's follow.
    Scratch.WriteFile("d/grow/third", std::string(1024, 'g'));
    SelectRow("grow");
    Main.ReadFolderAgain1Click();
    // grow now holds 1024 + 2048 + 1024 = 4096 bytes against 1024 saved. The whole read's change
    // moves by the same 1024, from -9.0 to -8.0 Kb.
    EXPECT_NE(Rows().find("grow 4.0 Kb (+3.0 Kb)"), std::string::npos) << Rows();
    EXPECT_EQ(Status(), "Since saved-2027-01-01.txt: \u22128.0 Kb");

    // Read again: a folder made again is compared with the saved one, a folder
    // taken away is a gone row.
    Scratch.WriteFile("d/gone/f", std::string(3072, 'o'));
    std::filesystem::remove_all(Scratch / "d/keep");
    Main.ReadAgain1Click();
    // gone came back with f alone, 3072 of the saved 4096 bytes. Its row is closed, so the loss of
    // deep shows in its change and not as a row.
    EXPECT_EQ(Rows(), "d: 0.0 Kb (0)\n"
                      "gone 3.0 Kb (\u22121.0 Kb)\n"
                      "grow 4.0 Kb (+3.0 Kb)\n"
                      "keep 1.0 Kb (gone)\n"
                      "new 1.0 Kb (new)\n"
                      "shrink 2.0 Kb (\u22128.0 Kb)\n");

    // Live: a folder made under a gone row's name takes its place; one that
    // goes leaves a gone row.
    ASSERT_TRUE(Main.LiveTotals().Live());
    Scratch.WriteFile("d/keep/f", std::string(2048, 'k'));
    std::filesystem::remove_all(Scratch / "d/new");
    // The system reports changes in its own time, so this asks up to 20 times, 100 ms apart, and
    // stops once keep shows its new size. qWait runs the event loop, without which no report would
    // arrive.
    for (int i = 0; i < 20 && Rows().find("keep 2.0 Kb (+1.0 Kb)") == std::string::npos; ++i) {
        QTest::qWait(100);
        Main.LiveTotals().ApplyNow();
    }
    // keep has 2048 bytes against 1024 saved. new was not in the saved read, so deleting it leaves
    // no row at all, not a gone one.
    EXPECT_EQ(Rows(), "d: 0.0 Kb (0)\n"
                      "gone 3.0 Kb (\u22121.0 Kb)\n"
                      "grow 4.0 Kb (+3.0 Kb)\n"
                      "keep 2.0 Kb (+1.0 Kb)\n"
                      "shrink 2.0 Kb (\u22128.0 Kb)\n");
    EXPECT_TRUE(Program.Messages.empty());
}

TEST_F(ComparisonFixture, AFolderMovedToTheTrashBecomesAGoneRow) {
    Main.CompareWithSavedRead(QString::fromStdString(Saved));
    SelectRow("grow");
    // Answers Yes to the question without recording it. The handler from before is put back right
    // after the command.
    const TMessageBoxHandler before =
        SetMessageBoxHandler([&](const std::string&, const std::string&, TMessageButtons,
                                 TMessageIcon) { return int(mrYes); });
    Main.MoveToTrash1Click();
    SetMessageBoxHandler(before);
    // The gone row shows what the saved read held, 1.0 Kb, not the 3.0 Kb that grow had when it
    // was moved.
    EXPECT_EQ(Rows(), "d: 0.0 Kb (0)\n"
                      "gone 4.0 Kb (gone)\n"
                      "grow 1.0 Kb (gone)\n"
                      "keep 1.0 Kb (0)\n"
                      "new 1.0 Kb (new)\n"
                      "shrink 2.0 Kb (\u22128.0 Kb)\n");
    EXPECT_FALSE(std::filesystem::exists(Scratch / "d/grow"));
}

TEST_F(ComparisonFixture, ASelectedGoneRowStaysWhileItsFolderIsListedAgain) {
    Main.CompareWithSavedRead(QString::fromStdString(Saved));
    SelectRow("gone");
    Scratch.WriteFile("d/file", std::string(1024, 'f'));
    std::vector<std::string> names;
    // Lists the top's own folder again, while a row that is in no listing of the disk is selected
    // beneath it.
    ASSERT_EQ(View.RelistDirectory(*View.Tree().TopNode(), Scratch / "d", names), 0);
    EXPECT_EQ(View.SelectedRowNode()->Name(), "gone");
    EXPECT_TRUE(View.SelectedRowNode()->Gone());
    // Just the top's row is compared. It is open and shows its own files: 1024 bytes where the
    // saved read had none.
    EXPECT_EQ(Rows().substr(0, Rows().find('\n')), "d: 1.0 Kb (+1.0 Kb)");
}

TEST_F(ComparisonFixture, ASavedReadOfAnotherFolderIsComparedOnlyWhenTheUserAgrees) {
    const std::string other = Scratch / "other.txt";
    {
        // Written by hand in the saved format, with tabs between the fields and a leading tab that
        // puts grow below the top. Binary mode keeps the line ends as written.
        std::ofstream file(other, std::ios::binary);
        file << Scratch / "other"
             << "\t1024\t4096\r\n\tgrow\t1024\t4096\r\n";
    }
    // No comes first and has to leave no comparison behind; the rows checked after the loop come
    // from Yes.
    for (const int answer : {int(mrNo), int(mrYes)}) {
        Program.Messages.clear();
        const TMessageBoxHandler before =
            SetMessageBoxHandler([&](const std::string& text, const std::string& caption,
                                     TMessageButtons buttons, TMessageIcon icon) {
                Program.Messages.push_back({text, caption, buttons, icon});
                return answer;
            });
        Main.CompareWithSavedRead(QString::fromStdString(other));
        SetMessageBoxHandler(before);
        ASSERT_EQ(Program.Messages.size(), 1u);
        EXPECT_NE(Program.Messages[0].Text.find("is of the folder " + Scratch / "other" +
                                                ", not of " + Scratch / "d"),
                  std::string::npos)
            << Program.Messages[0].Text;
        EXPECT_EQ(Main.Comparison() != nullptr, answer == mrYes);
    }
    // Folders are matched by their place below the top, so grow finds its saved 1024 bytes
    // although the two tops differ. keep is not in the other read and counts as new.
    EXPECT_NE(Rows().find("grow 3.0 Kb (+2.0 Kb)"), std::string::npos) << Rows();
    EXPECT_NE(Rows().find("keep 1.0 Kb (new)"), std::string::npos) << Rows();
    Program.Messages.clear();
}

TEST_F(ComparisonFixture, ADamagedSavedReadChangesNothing) {
    const std::string damaged = Scratch / "damaged.txt";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is read. The line has one number after the name, where a saved line has two.
    std::ofstream(damaged, std::ios::binary) << Scratch / "d"
                                             << "\t1\r\n";
    EXPECT_THROW(Main.CompareWithSavedRead(QString::fromStdString(damaged)), ESavedReadError);
    EXPECT_EQ(Main.Comparison(), nullptr);
    // The rows carry no marks, so the error came before the tree was touched.
    EXPECT_EQ(Rows(), "d: 0.0 Kb\ngrow 3.0 Kb\nkeep 1.0 Kb\nnew 1.0 Kb\nshrink 2.0 Kb\n");
}

} // namespace
