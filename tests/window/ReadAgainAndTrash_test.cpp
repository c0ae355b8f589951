/*
 * Drives the commands that read a folder again or move it to the trash, in a running window over
 * real folders. A test changes the disk behind the program's back, gives a command, lets the
 * window settle and then compares the tree, the selection and the disk with what they should be.
 * The file sizes are chosen so that a total shows which folders were read. Where a command is to
 * end with an exception, its slot is called directly so that the test can catch it.
 */
#include "platform/FolderError.h"
#include "platform/TrashError.h"
#include "platform/ui/Application.h"
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"
#include "tree/SizeText.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <set>

namespace {

// Drive d holds a (with x, x/deep and y) and b; x holds a file of 3000 bytes.
struct ReadAgainFixture : testing::Test {
    // The members are built before this body runs, so the program is already up when the folders
    // are made and read. The tree then totals 3,500 bytes: 3,000 below a and 500 in b.
    ReadAgainFixture() {
        for (const char* folder : {"d/a/x/deep", "d/a/y", "d/b"})
            Scratch.MakeDirectory(folder);
        Scratch.WriteFile("d/a/x/file", std::string(3000, 'x'));
        Scratch.WriteFile("d/b/file", std::string(500, 'b'));
        Main.activateWindow();
        QTest::qWaitForWindowActive(&Main);
        Main.ReadFolder(QString::fromStdString(Scratch / "d"));
        ShownProgram::Settle();
    }
    ~ReadAgainFixture() override { Program.Messages.clear(); }

    // Program takes a path from Scratch, and Main and View refer into Program, so these four must
    // stay in this order.
    ScratchDirectory Scratch;
    ShownProgram Program{DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d")})};
    TDiskspanMain& Main = Program.Main();
    TRootline& View = *Main.Rootline1;

    TOutlineNode* Top() const { return View.Tree().TopNode(); }
    // Walks down from the top, one name a level, and gives null at the first missing one; an empty
    // list gives the top itself. It looks at children, not rows, so it also finds folders hidden
    // under a collapsed parent.
    TOutlineNode* Node(const std::vector<std::string>& names) const {
        TOutlineNode* node = Top();
        for (const std::string& name : names) {
            TOutlineNode* found = nullptr;
            for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
                if (node->ChildAt(i)->Name() == name)
                    found = node->ChildAt(i);
            }
            if (!found)
                return nullptr;
            node = found;
        }
        return node;
    }
    // Finds only folders that have a row, so their parents must be expanded first.
    void SelectRow(const std::string& name) {
        for (std::int32_t row = 0; row < View.RowCount(); ++row) {
            if (View.RootNode()->VisibleNode(row + 1)->Name() == name) {
                View.SetRow(row);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }
    std::set<std::string> ExpandedNames() const {
        std::set<std::string> names;
        std::vector<TOutlineNode*> pending{Top()};
        while (!pending.empty()) {
            TOutlineNode* node = pending.back();
            pending.pop_back();
            // A folder without subfolders is left out even when its flag is set, so expanding b
            // adds nothing to the expected set.
            if (node->Expanded() && node->HasChildren())
                names.insert(std::string(node->Name()));
            for (std::int32_t i = 0; i < node->ChildCount(); ++i)
                pending.push_back(node->ChildAt(i));
        }
        return names;
    }
    // The file sizes under a folder, counted as the read does not: by the
    // file system's own walk.
    std::int64_t Counted(const std::string& relative) const {
        std::int64_t total = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Scratch / relative))
            if (entry.is_regular_file())
                total += static_cast<std::int64_t>(entry.file_size());
        return total;
    }
};

TEST_F(ReadAgainFixture, F5ReadsTheLastReadAgain) {
    Scratch.WriteFile("d/b/more", std::string(700, 'm'));
    Scratch.MakeDirectory("d/c");
    QTest::keyClick(&View, Qt::Key_F5);
    ShownProgram::Settle();
    EXPECT_EQ(Top()->TotalSize[smFileSize], Counted("d"));
    ASSERT_NE(Node({"c"}), nullptr);
    // 500 bytes from the fixture and the 700 just written.
    EXPECT_EQ(Node({"b"})->TotalSize[smFileSize], 1200);
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
    EXPECT_EQ(Main.UnreadableLabel, nullptr) << "root reads every folder";
    EXPECT_TRUE(Program.Messages.empty());
}

TEST_F(ReadAgainFixture, AFolderReadAgainReplacesItsSubtreeAndTheRestStays) {
    SelectRow("a");
    QTest::keyClick(&View, Qt::Key_Plus);
    Node({"a"})->SetExpanded(true);
    Node({"a", "x"})->SetExpanded(true);
    Node({"b"})->SetExpanded(true);
    std::filesystem::remove_all(Scratch / "d/a/y");
    Scratch.MakeDirectory("d/a/z");
    Scratch.WriteFile("d/a/z/new", std::string(4000, 'z'));
    // Shows how much was read: with this file the top would total 7,600 instead of 7,500.
    Scratch.WriteFile("d/b/unseen", std::string(100, 'u'));
    SelectRow("a");

    Main.ReadFolderAgain1->trigger();
    ShownProgram::Settle();

    EXPECT_EQ(Node({"a"})->TotalSize[smFileSize], Counted("d/a"));
    EXPECT_EQ(Node({"a", "y"}), nullptr);
    ASSERT_NE(Node({"a", "z"}), nullptr);
    // Only a was read: what b gained is not seen until b is read.
    EXPECT_EQ(Node({"b"})->TotalSize[smFileSize], 500);
    EXPECT_EQ(Top()->TotalSize[smFileSize], 3000 + 4000 + 500);
    EXPECT_EQ(View.BarScale(), Top()->TotalSize[View.SizeMode()]);
    EXPECT_EQ(ExpandedNames(), (std::set<std::string>{"d:", "a", "x"}));
    EXPECT_EQ(View.SelectedRowNode(), Node({"a"}));
    EXPECT_EQ(View.RowCount(), 6); // d:, a, x, deep, z, b
    EXPECT_TRUE(Program.Messages.empty());
}

TEST_F(ReadAgainFixture, CancelOfAFolderReadAgainLeavesTheTreeAsItWas) {
    Node({"a"})->SetExpanded(true);
    // Were this file read, a would total 12,000 instead of 3,000.
    Scratch.WriteFile("d/a/x/later", std::string(9000, 'l'));
    SelectRow("a");
    const std::int32_t rows = View.RowCount();
    // Queued before the command starts, the timer can only fire once the read lets events through,
    // so the cancel meets a read under way.
    QTimer::singleShot(0, [this] { View.CancelRead(); });
    // The cancel comes through the first pump of the read.
    View.DirectoryRead().SetReadThreads(1);
    Main.ReadFolderAgain1->trigger();
    ShownProgram::Settle();
    EXPECT_EQ(Node({"a"})->TotalSize[smFileSize], 3000);
    EXPECT_EQ(Top()->TotalSize[smFileSize], 3500);
    EXPECT_EQ(View.RowCount(), rows);
    EXPECT_EQ(ExpandedNames(), (std::set<std::string>{"d:", "a"}));
    EXPECT_TRUE(Program.Messages.empty());
    EXPECT_FALSE(Main.ReadRunning());
}

TEST_F(ReadAgainFixture, CancelOfF5LeavesTreeCaptionAndStatusAsTheyWere) {
    Node({"a"})->SetExpanded(true);
    Scratch.WriteFile("d/a/x/later", std::string(9000, 'l'));
    SelectRow("x");
    const QString caption = Main.windowTitle(), status = Main.StatBar->text();
    const std::int32_t rows = View.RowCount();
    QTimer::singleShot(
        0, [this] { Program.BuildingDlg().findChild<QPushButton*>("CancelBtn")->click(); });
    View.DirectoryRead().SetReadThreads(1);
    // A Cancel ends the command silently.
    EXPECT_THROW(Main.ReadAgain1Click(), EAbort);
    ShownProgram::Settle();
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->TotalSize[smFileSize], 3500);
    EXPECT_EQ(View.RowCount(), rows);
    EXPECT_EQ(ExpandedNames(), (std::set<std::string>{"d:", "a"}));
    EXPECT_EQ(View.SelectedRowNode(), Node({"a", "x"}));
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_EQ(Main.StatBar->text(), status);
    EXPECT_TRUE(Main.DriveButtonOf('d')->Border());
    EXPECT_TRUE(Program.Messages.empty());
    EXPECT_FALSE(Main.ReadRunning());
    // The tree kept is still the read shown: F5 reads it again.
    Main.ReadAgain1Click();
    ShownProgram::Settle();
    // The 3,500 from before and the 9,000 of the later file, which the cancelled read had left
    // out.
    EXPECT_EQ(Top()->TotalSize[smFileSize], 12500);
}

// A folder on the way swapped for a link to another folder: the folder that
// was read is no longer there, the link is never followed, and the rest of
// the tree stays.
TEST_F(ReadAgainFixture, AFolderSwappedForALinkIsNoLongerThere) {
    // The link's target has an x as well, so following the link on the way to a/x would find a
    // folder and bring in 9,000 bytes instead of failing.
    Scratch.WriteFile("elsewhere/x/big", std::string(9000, 'e'));
    const struct {
        const char* Swapped;
        std::vector<std::string> Selected;
        // With a or a/x gone only b's 500 bytes remain, as x held everything in a. With d itself
        // swapped the tree keeps its 3,500.
        std::int64_t TotalAfter;
    } cases[] = {
        {"d/a", {"a"}, 500},
        {"d/a", {"a", "x"}, 500},
        {"d", {}, 3500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Swapped) + " swapped, " + std::to_string(c.Selected.size()));
        // The round before may have taken folders out of the tree, so each round starts from a
        // fresh read.
        Main.ReadFolder(QString::fromStdString(Scratch / "d"));
        ShownProgram::Settle();
        // Expands the parents but not the selected folder itself: nothing for {a}, and a for {a,
        // x}, where x would otherwise have no row to select.
        for (std::size_t depth = 1; depth < c.Selected.size(); ++depth)
            Node({c.Selected.begin(), c.Selected.begin() + std::ptrdiff_t(depth)})
                ->SetExpanded(true);
        SelectRow(c.Selected.empty() ? "d:" : c.Selected.back());
        // The refusal names the selected folder, which for {a, x} lies below the one swapped.
        std::string path = Scratch / "d";
        for (const std::string& name : c.Selected)
            path += "/" + name;
        const std::string swapped = Scratch / c.Swapped;
        std::filesystem::rename(swapped, swapped + ".old");
        std::filesystem::create_directory_symlink(Scratch / "elsewhere", swapped);

        // The slot itself: an error thrown out through QAction::trigger
        // leaves Qt's guard of the action behind.
        std::string refusal;
        try {
            Main.ReadFolderAgain1Click();
        } catch (const EFolderError& error) {
            refusal = error.what();
        }
        ShownProgram::Settle();
        // The link must go first, since a folder cannot be renamed over it. remove takes away the
        // link and not the folder it points to.
        std::filesystem::remove(swapped);
        std::filesystem::rename(swapped + ".old", swapped);

        EXPECT_EQ(refusal, "The folder " + path + " is no longer there.");
        EXPECT_EQ(Top()->TotalSize[smFileSize], c.TotalAfter);
        EXPECT_EQ(Node({"b"})->TotalSize[smFileSize], 500);
        // An empty list stands for the top, which stays; the other selected folders must have left
        // the tree.
        EXPECT_EQ(Node(c.Selected) != nullptr, c.Selected.empty());
    }
}

TEST_F(ReadAgainFixture, MoveToTrashAsksAndTheFolderLeavesTheTree) {
    // Made after the read, so the tree does not know it and the top's total at the end counts b
    // alone.
    const std::string home = Scratch / "d/home";
    Scratch.MakeDirectory("d/home");
    // A first use: not even the folder for the user's data is there yet.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home + "/.local/share"));
    SelectRow("a");
    std::vector<std::string> asked;
    SetMessageBoxHandler(
        [&](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
            asked.push_back(text);
            return int(mrYes);
        });
    Main.MoveToTrash1->trigger();
    // Comes before the ASSERT, which on failure would leave the test with the variable still set
    // for those that follow.
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(Scratch / "d/a"), std::string::npos) << asked[0];
    // 3,000 / 1,024 is 2.93, shown with one decimal.
    EXPECT_NE(asked[0].find("2.9 Kb (3,000 bytes)"), std::string::npos) << asked[0];
    EXPECT_FALSE(std::filesystem::exists(Scratch / "d/a"));
    // Never beside the program, whatever Qt does when it finds no trash.
    EXPECT_FALSE(std::filesystem::exists("files/a"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/a/x/file"));
    EXPECT_EQ(Node({"a"}), nullptr);
    EXPECT_EQ(Top()->TotalSize[smFileSize], 500);
}

TEST_F(ReadAgainFixture, MoveToTrashIsOffForTheTopRowAndDoesNothingWhenRefused) {
    SelectRow("d:");
    Main.UpdateFolderCommands();
    EXPECT_FALSE(Main.MoveToTrash1->isEnabled());
    SelectRow("b");
    SetMessageBoxHandler([](const std::string&, const std::string&, TMessageButtons, TMessageIcon) {
        return int(mrNo);
    });
    Main.MoveToTrash1->trigger();
    EXPECT_TRUE(std::filesystem::exists(Scratch / "d/b/file"));
    EXPECT_NE(Node({"b"}), nullptr);
    EXPECT_EQ(Top()->TotalSize[smFileSize], 3500);

    // A folder the trash cannot take: the reason, and the tree stays.
    const std::string home = Scratch / "home";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home));
    // Deleted on disk only: the tree still has b, with its row selected for the command.
    std::filesystem::remove_all(Scratch / "d/b");
    SetMessageBoxHandler([](const std::string&, const std::string&, TMessageButtons, TMessageIcon) {
        return int(mrYes);
    });
    try {
        Main.MoveToTrash1Click();
        ADD_FAILURE() << "no error";
    } catch (const ETrashError& error) {
        // The slash binds tighter than the plus signs, so each path is joined before the text. The
        // path stands twice, once for the folder and once in the reason.
        EXPECT_EQ(std::string(error.what()), "The folder " + Scratch / "d/b" +
                                                 " could not be moved to the trash: " +
                                                 Scratch / "d/b" + " is no longer there.");
    }
    qunsetenv("XDG_DATA_HOME");
    EXPECT_NE(Node({"b"}), nullptr);
    EXPECT_EQ(Top()->TotalSize[smFileSize], 3500);
}

} // namespace
