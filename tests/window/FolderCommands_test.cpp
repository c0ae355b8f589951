/*
 * Reads folders through the main window by the ways a user has, such as a command, a start
 * argument, a drop or a drive button, and checks the caption, rows, enabled commands and errors
 * that follow. Tests that look into a running read set a zero-delay timer before they start it,
 * since the timer fires when the read lets events through. A direct call to a window method
 * reports failure as an exception; a start folder that fails is reported in a message box, once
 * the event loop runs. Tests that post work to the loop call Settle before they check.
 */
#include "platform/DirectoryReader.h"
#include "platform/DriveSpace.h"
#include "platform/FolderError.h"
#include "platform/TextFile.h"
#include "support/DescriptorHog.h"
#include "support/ScratchDirectory.h"
#include "tests/window/FolderFixture.h"
#include "tree/SizeText.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST_F(FolderFixture, FolderIsReadAsItsDriveIsRead) {
    bool dialogShown = false;
    // The timer has to be set before the read: once Read returns, the building dialog can no
    // longer be seen at work.
    QTimer::singleShot(0, [&] { dialogShown = Program.BuildingDlg().isVisible(); });
    // The slash at the end must not give an empty last name: the top row is still "a", and TopPath
    // below has no slash.
    Read("d/a/");

    EXPECT_TRUE(dialogShown);
    ASSERT_NE(TopNode(), nullptr);
    // The top row shows the folder's last name, the caption its whole path.
    EXPECT_EQ(TopNode()->Name(), "a");
    EXPECT_EQ(TopNode()->TotalSize[smFileSize], 3000);
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
    // Drives are numbered from a as 1, so d is 4.
    const std::string status =
        "d: " + StatusSizeText(FreeSpace(4)) + " free, " + StatusSizeText(TotalSize(4)) + " total";
    EXPECT_EQ(Main.StatBar->text().toStdString(), status);
    EXPECT_TRUE(Program.Button('d').Border());
    EXPECT_FALSE(Program.Button('c').Border());
    EXPECT_EQ(Main.ShownRead().TopPath, Scratch / "d/a");
    EXPECT_EQ(QApplication::focusWidget(), &View);
    EXPECT_TRUE(Program.Messages.empty());
    SelectRow("x");
    Main.ZoomIn1->trigger();
    // Zooming adds the folder's name to the path in the caption, and zooming out takes it away.
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a\\x");
    Main.ZoomOut1->trigger();
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
}

TEST_F(FolderFixture, FolderReachedThroughALinkIsReadWhereItIs) {
    std::filesystem::create_directory_symlink(Scratch / "d/a", Scratch / "link");
    // The link itself lies outside d. The caption can name d:\a just because the link is followed
    // to its target first.
    Read("link");
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
}

TEST_F(FolderFixture, WhatIsNoFolderIsRefusedAndTheTreeStays) {
    Read("d");
    // A backslash is allowed in a Linux name but separates folders in the paths shown here:
    // d:\back\slash would look like a folder slash in a folder back.
    std::filesystem::create_directory(Scratch / "d/back\\slash");
    const struct {
        std::string Path, Message;
    } cases[] = {
        {Scratch / "gone", "The folder " + Scratch / "gone" + " does not exist."},
        {Scratch / "d/notes", Scratch / "d/notes" + " is not a folder."},
        {Scratch / "d/back\\slash", "The folder " + Scratch / "d/back\\slash" +
                                        " cannot be read: a name on its path holds a backslash."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        try {
            Main.ReadFolder(QString::fromStdString(c.Path));
            // Reached just when ReadFolder did not throw, which would otherwise let the case pass.
            ADD_FAILURE() << "no error";
        } catch (const EFolderError& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
        // A path is refused before the tree is touched, so the read of d, its caption and its
        // button's border are still there.
        EXPECT_EQ(TopNode()->Name(), "d:");
        EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
        EXPECT_TRUE(Program.Button('d').Border());
        EXPECT_FALSE(Main.ReadRunning());
    }
}

TEST_F(FolderFixture, AReadWithoutDescriptorsFailsAndLeavesNoWrongTotals) {
    // Also meets the undefined-behaviour checker's first look at each type
    // while there are descriptors (see DescriptorHog.h).
    Read("d");
    EXPECT_EQ(OutOfDescriptors(Scratch / "d").ErrorCode, kIoTooManyOpenFiles);
    {
        // The one left opens the folder; none is left for its subfolders.
        TDescriptorHog hog(1, -1);
        try {
            Main.ReadFolder(QString::fromStdString(Scratch / "d/a"));
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& error) {
            // d/a itself was opened, so the error names its subfolder x, the first one that found
            // no descriptor.
            EXPECT_EQ(error.what(), "Cannot open " + Scratch / "d/a/x" + ": Too many open files");
        }
    }
    ShownProgram::Settle();
    // A refused path keeps the earlier tree, but a read that fails midway leaves none, so no
    // partial totals can be shown or saved.
    EXPECT_EQ(TopNode(), nullptr);
    EXPECT_FALSE(Main.ReadRunning());
    EXPECT_FALSE(Program.BuildingDlg().isVisible());
    EXPECT_EQ(Main.ShownRead().Kind, TShownRead::None);
    EXPECT_FALSE(Main.SaveRead1->isEnabled());
}

TEST(StartFolder, IsReadOnceTheWindowIsUpOrRefusedInOneErrorBox) {
    ScratchDirectory scratch;
    scratch.WriteFile("d/a/file", std::string(700, 'a'));
    // Drive c is the root and so holds d's folder as well. The captions below expect the folder
    // under d, the drive that lies deeper.
    const DriveTable drives({FixedDrive('c', "/"), FixedDrive('d', scratch / "d")});
    {
        ShownProgram program(drives, TCommandLine{scratch / "d/a"});
        // The start folder is read in the event loop, not by the constructor, so nothing can be
        // checked before this.
        ShownProgram::Settle();
        EXPECT_EQ(program.Main().windowTitle(), "Rootline - d:\\a");
        EXPECT_TRUE(program.Messages.empty());
    }
    {
        // A file is opened as a saved read, here another tool's.
        const std::string exported =
            scratch.WriteFile("srv.json", R"([1,2,{},[{"name":"/srv"},[{"name":"www"}]]])");
        ShownProgram program(drives, TCommandLine{exported});
        ShownProgram::Settle();
        // The caption names the file and then the top folder recorded in it, as this tree is on no
        // drive of the table.
        EXPECT_EQ(program.Main().windowTitle(), "Rootline - srv.json: /srv");
        EXPECT_TRUE(program.Messages.empty());
    }
    // The first path does not exist. The second is a file of 700 letters, which is taken for a
    // saved read and cannot be read as one.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {scratch / "gone", scratch / "gone"},
        {scratch / "d/a/file", "The saved read file cannot be opened"}};
    for (const auto& [path, message] : refused) {
        SCOPED_TRACE(path);
        ShownProgram program(drives, TCommandLine{path});
        ShownProgram::Settle();
        // Exactly one box: the failure must not be reported a second time on its way up.
        ASSERT_EQ(program.Messages.size(), 1u);
        EXPECT_THAT(program.Messages[0].Text, testing::HasSubstr(message));
        EXPECT_EQ(program.Messages[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(program.Main().windowTitle(), "Rootline");
        // still usable
        ShownProgram::Click(program.Button('d'));
        EXPECT_EQ(program.Main().windowTitle(), "Rootline - d:\\");
    }
}

TEST_F(FolderFixture, DroppedFolderIsRead) {
    // The events hold a pointer to data and no copy, so it has to live until both are handled. The
    // result is true when both the enter and the drop were accepted.
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&Main, &enter);
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Main, &event);
        ShownProgram::Settle();
        return enter.isAccepted() && event.isAccepted();
    };
    // A web address names no local folder, so the drop is refused and nothing is read.
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/a"))}));
    EXPECT_EQ(TopNode(), nullptr);
    // One local folder among the dropped addresses is enough, also when it is not the first.
    EXPECT_TRUE(drop({QUrl(QStringLiteral("https://example.org/a")),
                      QUrl::fromLocalFile(QString::fromStdString(Scratch / "d/a"))}));
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
}

TEST_F(FolderFixture, FolderMenuEnablesWhatAppliesToTheSelectedRow) {
    EXPECT_THAT(Enabled(), IsEmpty()) << "nothing read yet";
    Read("d");
    const char* open = "&Open in file manager";
    const char* copy = "&Copy path";
    const char* again = "&Read this folder again";
    const char* largest = "&Largest files...";
    const char* trash = "Move to &Trash...";
    // rows: d:, a, b
    EXPECT_THAT(Enabled(), ElementsAre(open, copy, again, largest)) << "the top row, not zoomed";
    SelectRow("a");
    EXPECT_THAT(Enabled(), ElementsAre(open, copy, again, largest, "Zoom &in", trash));
    SelectRow("b");
    EXPECT_THAT(Enabled(), ElementsAre(open, copy, again, largest, trash)) << "b has no subdirectories";
    SelectRow("a");
    Main.ZoomIn1->trigger();
    // As the top row, a offers zooming out in place of zooming in, and the trash command is gone
    // too, although a had it as an ordinary row.
    EXPECT_THAT(Enabled(), ElementsAre(open, copy, again, largest, "Zoom o&ut"))
        << "the top row is a zoomed-in a";
    SelectRow("x");
    EXPECT_THAT(Enabled(), ElementsAre(open, copy, again, largest, "Zoom &in", "Zoom o&ut", trash));

    std::vector<std::string> duringRead;
    // Starts as true, so the test fails if the timer does not fire during the read; the empty
    // duringRead could not show that.
    bool readFolderEnabled = true;
    QTimer::singleShot(0, [&] {
        duringRead = Enabled();
        readFolderEnabled = Main.ReadFolder1->isEnabled();
    });
    Read("d");
    EXPECT_THAT(duringRead, IsEmpty());
    EXPECT_FALSE(readFolderEnabled);
}

TEST_F(FolderFixture, ZoomKeysGoInAndOutOfTheSelectedRow) {
    Read("d");
    EXPECT_EQ(Main.ZoomIn1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));
    EXPECT_EQ(Main.ZoomOut1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    SelectRow("a");
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
    // The folder zoomed into becomes row 0 and stays selected, so the Down below moves to its
    // first child, x.
    EXPECT_EQ(View.Row(), 0);
    EXPECT_EQ(SelectedName(), "a");
    Key(Qt::Key_Down);
    Key(Qt::Key_Right, Qt::AltModifier); // x
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a\\x");
    // Two steps out, from d:\a\x to d:\a and then to d:\.
    Key(Qt::Key_Left, Qt::AltModifier);
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
    EXPECT_EQ(SelectedName(), "a") << "the folder zoomed out of stays selected";
    EXPECT_FALSE(View.ZoomParent());
    // Not zoomed, the key is the outline's: Left selects the parent.
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
    EXPECT_EQ(SelectedName(), "d:");
}

TEST_F(FolderFixture, CopyPathGivesTheLinuxPathAlsoWhileZoomed) {
    Read("d");
    QClipboard* clipboard = QApplication::clipboard();
    // The cases build on each other, as zooming is not undone between them: from the third on the
    // view is zoomed into a, then into x, and the later rows have to be visible there. The copied
    // path must not start at the zoomed row.
    const struct {
        const char* Row;
        bool ZoomFirst;
        std::string Path;
    } cases[] = {{"d:", false, Scratch / "d"},   {"a", false, Scratch / "d/a"},
                 {"a", true, Scratch / "d/a"},   {"x", false, Scratch / "d/a/x"},
                 {"x", true, Scratch / "d/a/x"}, {"deep", false, Scratch / "d/a/x/deep"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        SelectRow(c.Row);
        if (c.ZoomFirst)
            Main.ZoomIn1->trigger();
        Main.CopyPath1->trigger();
        EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), c.Path);
        // The selection clipboard is filled as well, but not every platform has one.
        if (clipboard->supportsSelection())
            EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), c.Path);
    }
}

TEST_F(FolderFixture, OpenInFileManagerWithNoOpenerNamesTheFolder) {
    Read("d");
    SelectRow("a");
    Scratch.MakeDirectory("no-programs");
    const QByteArray path = qgetenv("PATH");
    // With a PATH that leads to an empty folder no program can be found to open anything.
    qputenv("PATH", QByteArray::fromStdString(Scratch / "no-programs"));
    std::string message;
    try {
        Main.OpenInFileManager1Click();
    } catch (const EFolderError& error) {
        message = error.what();
    }
    // Put back before the check and after the exception is caught, so later tests get the real
    // PATH either way. If nothing was thrown, message is empty and the check fails.
    qputenv("PATH", path);
    EXPECT_THAT(message, testing::HasSubstr("The folder " + Scratch / "d/a" + " cannot be opened"));
}

TEST_F(FolderFixture, MenuKeysPopTheFolderMenuUpAtTheSelectedRow) {
    Read("d");
    SelectRow("b");
    const QRect row = ToQRect(View.CellRect(0, View.Row()));
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        Key(key.key(), key.keyboardModifiers());
        ASSERT_TRUE(Main.Folder1->isVisible());
        // The menu is placed in screen coordinates and the row's cell in those of the viewport, so
        // one has to be converted.
        const QPoint at = View.viewport()->mapFromGlobal(Main.Folder1->pos());
        // QRect::bottom is the last pixel inside: a row at 20 with a height of 16 ends at 35, and
        // the menu starts at 36, right below it.
        EXPECT_EQ(at.y(), row.bottom() + 1);
        EXPECT_THAT(at.x(), testing::Ge(row.left()));
        // Hidden before the next key, or isVisible would hold for the second key without its doing
        // anything.
        Main.Folder1->hide();
    }
    EXPECT_EQ(SelectedName(), "b");
}

TEST_F(FolderFixture, TabReachesTheDriveButtonsWhereSpaceReads) {
    Read("d/a");
    ASSERT_EQ(QApplication::focusWidget(), &View);
    QTest::keyClick(&View, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(dynamic_cast<TDriveButton*>(focused), nullptr);
    while (focused != &Program.Button('d')) {
        QTest::keyClick(focused, Qt::Key_Tab);
        // Ends the loop if Tab leaves the focus where it is, which would otherwise repeat for
        // ever.
        ASSERT_NE(QApplication::focusWidget(), focused);
        focused = QApplication::focusWidget();
    }
    QTest::keyClick(focused, Qt::Key_Space);
    ShownProgram::Settle();
    // The folder read first was d:\a, so this caption shows that Space on the button read the
    // whole drive.
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\");
    EXPECT_EQ(QApplication::focusWidget(), &View) << "after the read";

    QTest::keyClick(&View, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Main.isVisible());
}

} // namespace
