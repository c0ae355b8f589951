/*
 * Runs the window's commands that move a folder or a listed file to the trash on real files below
 * a scratch folder, then checks the drive, the tree, the trash folders and what trash-cli makes of
 * them. A test writes its files, calls ReadDrive, selects a node or list row, and runs the command
 * while a message box handler answers Yes and sorts questions from errors. Changes made between
 * read and command are what the refusals must notice. XDG_DATA_HOME leads the program and
 * trash-cli to the same scratch trash. The mount fixtures skip unless ROOTLINE_MOUNT_FIXTURE is
 * set.
 */
#include "dialogs/LargestFilesWindow.h"
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"
#include "window/LiveTotals.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidget>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <linux/fs.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a shell command prints, with the test's trash environment.
std::string Shell(const std::string& command) {
    // Errors come back as text, not as a status. The added redirection binds to the last command
    // of the line, so trash-cli's own error output is part of what is returned.
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "cannot run " + command;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// Every path below a folder with its kind, leaving out the trash folders.
std::set<std::string> Find(const std::string& folder) {
    // Paths are kept from the folder on, as "/a/" for a folder, "/a/f" for a file and "/a ->" for
    // a link, so a folder that turned into a link makes two sets differ.
    std::set<std::string> found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const std::string name = it->path().filename().string();
        // Skipped entries are neither listed nor entered; without the call the iterator would go
        // down into them on the next step.
        if (name.starts_with(".Trash") || name == "home") {
            it.disable_recursion_pending();
            continue;
        }
        // The link test comes first because is_directory follows a link and would report its
        // target.
        found.insert(it->path().string().substr(folder.size()) + (it->is_symlink()     ? " ->"
                                                                  : it->is_directory() ? "/"
                                                                                       : ""));
    }
    return found;
}

// The set expected after a folder has been moved away: its own entry and all below it are dropped.
// The slash in both tests spares neighbours, so that "/a" does not take "/ab/" along.
std::set<std::string> Without(std::set<std::string> paths, const std::string& folder) {
    std::erase_if(paths, [&](const std::string& path) {
        return path == folder + "/" || path.starts_with(folder + "/");
    });
    return paths;
}

// The drive d is the scratch folder's "d" (a tmpfs of its own in the mount
// tests); the home trash is below the scratch folder's "home".
struct TrashFixture : testing::Test {
    // The members are already initialised here, so Data has its value. The variable is set before
    // a program is started, and the destructor clears it for later tests.
    TrashFixture() {
        Scratch.MakeDirectory("d");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Data));
    }
    ~TrashFixture() override {
        // The program goes before the mounts it has read, and the mounts go in reverse order,
        // since one may lie inside another. All this runs before the Scratch member is destroyed.
        Program.reset();
        for (auto it = Mounted.rbegin(); it != Mounted.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        qunsetenv("XDG_DATA_HOME");
    }
    // For the tests of mounts_test.sh's mount namespace.
    void MountTmpfs(const std::string& at, const std::string& options) {
        // A failed mount leaves this function here, so Mounted lists only what really has to be
        // unmounted.
        ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()), 0) << at;
        Mounted.push_back(at);
    }
    std::vector<std::string> Mounted;

    ScratchDirectory Scratch;
    // Scratch must stay declared above the paths, which are built from it.
    const std::string Drive = Scratch / "d";
    const std::string Data = Scratch / "home/.local/share";
    const std::string HomeTrash = Data + "/Trash";
    // Empty until ReadDrive; Main and View need it filled.
    std::optional<ShownProgram> Program;
    // The questions put by the last command; stays empty when it was refused before asking.
    std::vector<std::string> Asked;
    // Taken up at the next ReadDrive.
    int DriveKind = kFixedDrive;

    TDiskspanMain& Main() { return Program->Main(); }
    TRootline& View() { return *Main().Rootline1; }

    void ReadDrive(bool live = false) {
        // Ends the old program first, so that it puts back its message box handler before the new
        // one installs its own.
        Program.reset();
        Program.emplace(DriveTable(
            {FixedDrive('c', "/"), DriveInfo{'d', DriveKind, Drive, "ext4", "/dev/test"}}));
        // Set before the read, so the folder is read with live updates already on or off.
        Main().LiveUpdates1->setChecked(live);
        Main().ReadFolder(QString::fromStdString(Drive));
        ShownProgram::Settle();
    }
    TOutlineNode* Node(const std::vector<std::string>& names) {
        // Walks down from the top node by name. No names give the top node itself; a name that is
        // not found gives null, which the remaining rounds pass on.
        TOutlineNode* node = View().Tree().TopNode();
        for (const std::string& name : names) {
            TOutlineNode* found = nullptr;
            for (std::int32_t i = 0; node != nullptr && i < node->ChildCount(); ++i)
                if (node->ChildAt(i)->Name() == name)
                    found = node->ChildAt(i);
            node = found;
        }
        return node;
    }
    void Select(const std::vector<std::string>& names) {
        TOutlineNode* target = Node(names);
        ASSERT_NE(target, nullptr);
        // Opens the folders above the target but not the target: for {"a", "x"} the top node, then
        // a. A node below a closed folder would have no row to select.
        for (std::size_t depth = 0; depth < names.size(); ++depth)
            Node({names.begin(), names.begin() + std::ptrdiff_t(depth)})->SetExpanded(true);
        // VisibleNode counts from 1 where SetRow counts from 0.
        for (std::int32_t row = 0; row < View().RowCount(); ++row)
            if (View().RootNode()->VisibleNode(row + 1) == target)
                return View().SetRow(row);
        ADD_FAILURE() << "no row for the folder";
    }
    // Answers Yes and gives the error shown or thrown; empty when none came.
    std::string Trash(const std::vector<std::string>& names) {
        Select(names);
        // The slot itself: an error thrown out through QAction::trigger
        // leaves Qt's guard of the action behind.
        return AnsweringYes([this] { Main().MoveToTrash1Click(); });
    }
    std::string AnsweringYes(const std::function<void()>& command) {
        Asked.clear();
        std::string error;
        // The caption tells the question from an error box. An error that is thrown is caught
        // below and handed back the same way, so callers compare one string.
        SetMessageBoxHandler([&](const std::string& text, const std::string& caption,
                                 TMessageButtons, TMessageIcon) {
            if (caption == "Move to Trash")
                Asked.push_back(text);
            else
                error = text;
            return int(mrYes);
        });
        try {
            command();
        } catch (const std::exception& e) {
            error = e.what();
        }
        return error;
    }
    std::string TrashList() { return Shell("XDG_DATA_HOME='" + Data + "' trash-list"); }
    // trash-restore asks which entry to restore: the first.
    std::string TrashRestore() {
        // trash-restore offers what was trashed from the current folder or below it, so it is
        // started in the scratch folder.
        return Shell("cd '" + Scratch.Path() + "' && echo 0 | XDG_DATA_HOME='" + Data +
                     "' trash-restore");
    }
    // A home trash whose info folder takes no entry (chattr +i as root, who
    // may write anywhere else).
    void LockTrashInfo() {
        // Creates both folders, so that just the making of an entry can fail.
        Scratch.MakeDirectory("home/.local/share/Trash/files");
        const std::string info = Scratch.MakeDirectory("home/.local/share/Trash/info");
        // Without root, taking away the write permission is enough. Root passes permission checks,
        // so for root the folder is made immutable.
        if (::geteuid() != 0) {
            fs::permissions(info, fs::perms::owner_read | fs::perms::owner_exec);
            return;
        }
        const int fd = ::open(info.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = FS_IMMUTABLE_FL;
        ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << "chattr +i";
        ::close(fd);
    }
    void UnlockTrashInfo() {
        // Also called where nothing was locked; the folder may then be missing and there is
        // nothing to undo. An immutable folder cannot be deleted, so this must come before the
        // trash is removed.
        const int fd = ::open((HomeTrash + "/info").c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0)
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    }
    std::vector<std::string> Entries(const std::string& trash, const char* folder) {
        // A missing folder counts as an empty one. The order is whatever the directory gives, so
        // callers look at one entry or sort out names themselves.
        std::vector<std::string> names;
        if (fs::exists(trash + "/" + folder))
            for (const auto& entry : fs::directory_iterator(trash + "/" + folder))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

struct NamedCase {
    // The folder to move, with bytes or a length that encoding or cutting could get wrong.
    std::string Name;
    // A folder beside it with a name that the first could be mistaken for, such as "aAb" for
    // "a%41b" once %41 is decoded; it must stay.
    std::string Sibling;
    // The name in the entry's Path= line.
    std::string Encoded;
    // trash-cli reads %FF as U+FFFD, so it cannot restore that one.
    bool ClientTellsIt = true;
};

// Bytes that are not UTF-8 come back as U+FFFD and so differ: a lone byte 0xFF gives false, a real
// U+FFFD gives true.
bool RoundTripsUtf8(const std::string& text) {
    return QString::fromUtf8(text).toUtf8().toStdString() == text;
}

// For parts of more than one byte, which the string constructor cannot repeat.
std::string Repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST_F(TrashFixture, EveryNameGoesToTheTrashAsItsOwnBytesAndRestoresToItsPlace) {
    // The last two names are too long to take ".trashinfo" within 255 bytes: 250 + 10 = 260 and
    // 127 * 2 + 1 + 10 = 265, so their entries are cut to 245 bytes or fewer. In the second, byte
    // 245 is the first half of an "é", so a cut there would break the character.
    const NamedCase cases[] = {
        {"a%41b", "aAb", "a%2541b"},
        {"new\nline", "new", "new%0Aline"},
        {"\xff", "\xef\xbf\xbd", "%FF", false},
        {"\xef\xbf\xbd", "\xff", "%EF%BF%BD"},
        {std::string(250, 'x'), std::string(249, 'x'), std::string(250, 'x')},
        {Repeated("\xC3\xA9", 127) + "a", "e", Repeated("%C3%A9", 127) + "a"},
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Name));
        const std::string path = Drive + "/" + c.Name;
        Scratch.WriteFile("d/" + c.Name + "/inner/f", "moved bytes");
        Scratch.WriteFile("d/" + c.Sibling + "/f", "stays");
        ReadDrive();
        const std::set<std::string> before = Find(Drive);

        ASSERT_EQ(Trash({c.Name}), "");

        EXPECT_EQ(Find(Drive), Without(before, "/" + c.Name));
        EXPECT_EQ(Node({c.Name}), nullptr);
        const std::vector<std::string> entries = Entries(HomeTrash, "files");
        ASSERT_EQ(entries.size(), 1u);
        const std::string& entry = entries[0];
        // Linux file systems commonly take names of up to 255 bytes, and the info file's name is
        // the longer of the two.
        EXPECT_LE(entry.size() + std::string(".trashinfo").size(), 255u);
        EXPECT_EQ(entry, c.Name.substr(0, entry.size())) << "a shortened name starts alike";
        EXPECT_EQ(RoundTripsUtf8(entry), RoundTripsUtf8(c.Name)) << "UTF-8 stays UTF-8";
        EXPECT_EQ(ReadText(HomeTrash + "/files/" + entry + "/inner/f"), "moved bytes");
        ASSERT_EQ(Entries(HomeTrash, "info"), std::vector<std::string>{entry + ".trashinfo"});
        const std::string info = ReadText(HomeTrash + "/info/" + entry + ".trashinfo");
        // In the home trash the path is absolute and percent-encoded byte by byte.
        EXPECT_THAT(info, testing::StartsWith("[Trash Info]\nPath=" + Drive + "/" + c.Encoded +
                                              "\nDeletionDate="));
        EXPECT_THAT(info.substr(info.find("DeletionDate=")),
                    testing::MatchesRegex("DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T"
                                          "[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
        if (c.ClientTellsIt) {
            const std::string listed = TrashList();
            // The first 20 characters are the date, a space, the time and a space: 10 + 1 + 8 + 1.
            // The path comes after them unencoded.
            EXPECT_THAT(listed.substr(0, 20),
                        testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} "));
            EXPECT_THAT(listed, testing::EndsWith(" " + path + "\n"));
            TrashRestore();
            EXPECT_EQ(ReadText(path + "/inner/f"), "moved bytes");
            EXPECT_EQ(Find(Drive), before);
            EXPECT_TRUE(Entries(HomeTrash, "info").empty());
        }
        // The next case expects a single entry in the trash, and its folder may be this one's
        // sibling, as with U+FFFD.
        fs::remove_all(HomeTrash);
        fs::remove_all(path);
        fs::remove_all(Drive + "/" + c.Sibling);
    }
}

TEST_F(TrashFixture, FoldersOfOneNameTakeEntriesOfTheirOwn) {
    Scratch.WriteFile("d/p/twin/f", "first");
    Scratch.WriteFile("d/q/twin/f", "second");
    Scratch.WriteFile("d/r/twin/f", "third");
    ReadDrive();
    ASSERT_EQ(Trash({"p", "twin"}), "");
    ASSERT_EQ(Trash({"q", "twin"}), "");
    // Entries without info, as a trasher that crashed leaves them, take the
    // numbered names that are left.
    for (int i = 3; i <= 8; ++i)
        Scratch.MakeDirectory("home/.local/share/Trash/files/twin." + std::to_string(i));
    ASSERT_EQ(Trash({"r", "twin"}), "");

    EXPECT_EQ(ReadText(HomeTrash + "/files/twin/f"), "first");
    EXPECT_EQ(ReadText(HomeTrash + "/files/twin.2/f"), "second");
    std::vector<std::string> infos = Entries(HomeTrash, "info");
    // Three infos for three folders: the numbers tried in vain left no info behind.
    ASSERT_EQ(infos.size(), 3u);
    std::erase_if(infos, [](const std::string& name) {
        return name == "twin.trashinfo" || name == "twin.2.trashinfo";
    });
    ASSERT_EQ(infos.size(), 1u);
    // With 2 to 8 taken, the name ends in eight hex digits instead of a number.
    EXPECT_THAT(infos[0], testing::MatchesRegex("twin\\.[0-9a-f]{8}\\.trashinfo"));
    const std::string third =
        infos[0].substr(0, infos[0].size() - std::string(".trashinfo").size());
    EXPECT_EQ(ReadText(HomeTrash + "/files/" + third + "/f"), "third");
    const std::string listed = TrashList();
    for (const char* folder : {"p", "q", "r"})
        EXPECT_THAT(listed, testing::HasSubstr(" " + Drive + "/" + folder + "/twin\n"));
}

// Each refusal names the folder and why, and changes nothing: not the drive,
// not the tree, not the trash.
TEST_F(TrashFixture, WhatTheTrashRefusesEndsAtOnceAndChangesNothing) {
    const struct {
        const char* What;
        std::vector<std::string> Names;
        std::function<void(const ScratchDirectory&)> Change;
        std::string Reason;
        // Whether the question comes first: a folder that is no longer the
        // one read is refused before it.
        bool Asks = false;
    } cases[] = {
        {"a folder above swapped for a link",
         {"a", "x"},
         [](const ScratchDirectory& s) {
             // The link leads to a folder that has an x with a file as well, so the path still
             // resolves; following it would move the wrong folder.
             fs::rename(s / "d/a", s / "d/a-old");
             fs::create_directory_symlink(s / "d/elsewhere", s / "d/a");
         },
         "/a is now a symbolic link"},
        {"the folder swapped for a link",
         {"a"},
         [](const ScratchDirectory& s) {
             fs::rename(s / "d/a", s / "d/a-old");
             fs::create_directory_symlink(s / "d/elsewhere", s / "d/a");
         },
         "/a is now a symbolic link"},
        {"the folder gone",
         {"a", "x"},
         [](const ScratchDirectory& s) { fs::remove_all(s / "d/a/x"); },
         "/a/x is no longer there"},
        {"an info folder that cannot be written",
         {"a"},
         [this](const ScratchDirectory&) { LockTrashInfo(); },
         "its entry cannot be made in " + Data + "/Trash/info: ",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Scratch.WriteFile("d/a/x/f", "read");
        Scratch.WriteFile("d/elsewhere/x/f", "never trashed");
        ReadDrive();
        c.Change(Scratch);
        // Taken after the change, so what is compared is the command's own effect.
        const std::set<std::string> before = Find(Drive);
        std::string path = Drive;
        for (const std::string& name : c.Names)
            path += "/" + name;

        const std::string error = Trash(c.Names);

        EXPECT_THAT(error, testing::StartsWith("The folder " + path +
                                               " could not be moved to the trash: "));
        EXPECT_THAT(error, testing::HasSubstr(c.Reason));
        EXPECT_EQ(Asked.size(), c.Asks ? 1u : 0u);
        EXPECT_EQ(Find(Drive), before);
        // The node stays even where the folder is gone from the drive: a refused move does not
        // touch the tree.
        EXPECT_NE(Node(c.Names), nullptr);
        EXPECT_TRUE(Entries(HomeTrash, "files").empty());
        EXPECT_TRUE(Entries(HomeTrash, "info").empty());
        UnlockTrashInfo();
        fs::permissions(Scratch.Path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Scratch / "home");
        // The changes leave renamed folders and links, so the next case starts from an empty
        // drive.
        fs::remove_all(Drive);
        Scratch.MakeDirectory("d");
    }
}

TEST_F(TrashFixture, TheQuestionTellsOfUnreadableFoldersAndTheStatusBarOfTheSpace) {
    // 3000 / 1024 = 2.93, shown as 2.9 Kb.
    Scratch.WriteFile("d/a/x/f", std::string(3000, 'x'));
    Scratch.MakeDirectory("d/a/y");
    ReadDrive();
    // Root reads every folder: the read's mark stands in for a folder it could not.
    Node({"a", "x"})->Unreadable = true;
    ASSERT_EQ(Trash({"a"}), "");
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_THAT(Asked[0], testing::HasSubstr("Move the folder " + Drive + "/a to the trash?"));
    EXPECT_THAT(Asked[0], testing::HasSubstr("2.9 Kb (3,000 bytes)"));
    EXPECT_THAT(Asked[0], testing::HasSubstr("1 folder in it could not be read"));
    EXPECT_EQ(Main().StatBar->text().toStdString(), "Emptying the trash frees 2.9 Kb");
    // A first use made the home trash and the folders above it private.
    for (const std::string& folder : {Scratch / "home", Scratch / "home/.local", Data, HomeTrash,
                                      HomeTrash + "/files", HomeTrash + "/info"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}

// Every folder of the tree as one line: path, both totals, own file count.
std::string Describe(const TOutlineNode& node, const std::string& path = "") {
    // Goes down the tree in its own order, so two descriptions are equal only if the folders also
    // stand in the same order.
    std::ostringstream out;
    const std::string here = path + "/" + std::string(node.Name());
    out << here << ' ' << node.TotalSize[smFileSize] << ' ' << node.TotalSize[smAllocatedSize]
        << ' ' << node.FileCount << '\n';
    for (std::int32_t i = 0; i < node.ChildCount(); ++i)
        out << Describe(*node.ChildAt(i), here);
    return out.str();
}

// A file of the largest-files window moved to the trash: below d/a, y/big
// (9000 bytes) and x/file (3000).
struct FileTrashFixture : TrashFixture {
    FileTrashFixture() {
        // A removable drive's unit is not measured: other work on the shared
        // disk cannot make it differ between two reads that are compared.
        DriveKind = kRemovableDrive;
        // Sizes far apart give the list a fixed order: 9000 bytes before 3000.
        Scratch.WriteFile("d/a/y/big", std::string(9000, 'b'));
        Scratch.WriteFile("d/a/x/file", std::string(3000, 'x'));
        Scratch.WriteFile("d/notes", "notes");
    }
    TLargestFilesWindow& Window() { return *Main().LargestFilesWnd; }
    // Lists the largest files below the folder and makes the row of `file`
    // (its path below the folder) current.
    void List(const std::vector<std::string>& folder, const std::string& file) {
        Select(folder);
        Main().LargestFiles1Click();
        ShownProgram::Settle();
        ASSERT_NE(Main().LargestFilesWnd, nullptr);
        QTreeWidget* list = Window().List;
        // Column 3 holds the path from the listed folder on: "y/big" for a list of a.
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->text(3).toStdString() == file)
                return list->setCurrentItem(list->topLevelItem(row));
        ADD_FAILURE() << "no row " << file;
    }
    std::vector<std::string> Listed() {
        std::vector<std::string> paths;
        for (int row = 0; row < Window().List->topLevelItemCount(); ++row)
            paths.push_back(Window().List->topLevelItem(row)->text(3).toStdString());
        return paths;
    }
    std::string TrashFile() {
        // The list's current row decides which file is moved, so List or setCurrentItem comes
        // first.
        return AnsweringYes([this] { Main().MoveLargestFileToTrash(); });
    }
    std::string Shown() { return Describe(*View().Tree().TopNode()); }
    // The tree a read of the drive now finds, the read again in place of this one.
    std::string FreshRead() {
        Main().ReadAgain1Click();
        ShownProgram::Settle();
        return Shown();
    }
    // The watch's events heard and applied; it lists the folder once more.
    void LetTheWatchListAgain() {
        // Without a running watch the comparison after this would prove nothing.
        ASSERT_TRUE(Main().LiveTotals().Live());
        // Waits 1.2 seconds in all with the event loop running, so that file system events can
        // arrive.
        for (int round = 0; round < 4; ++round)
            QTest::qWait(300);
        Main().LiveTotals().ApplyNow();
    }
};

// With the live outline off and on: the folder that held the file and every
// total above it are what a fresh read finds, counted once though the watch
// lists the folder again; trash-cli sees the entry and restores it.
TEST_F(FileTrashFixture, AFileGoesToTheTrashAndTheTotalsAboveItFollow) {
    // The restore at the end of a round puts the file back, so the second round starts from the
    // same drive.
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "not live");
        ReadDrive(live);
        const std::string before = Shown();
        List({"a"}, "y/big");

        ASSERT_EQ(TrashFile(), "");

        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_THAT(Asked[0], testing::StartsWith("Move the file " + Drive +
                                                  "/a/y/big to the trash?\n\nIt holds 8.8 Kb "
                                                  "(9,000 bytes)."));
        EXPECT_FALSE(fs::exists(Drive + "/a/y/big"));
        EXPECT_EQ(Listed(), std::vector<std::string>{"x/file"});
        EXPECT_EQ(Main().StatBar->text().toStdString(), "Emptying the trash frees 8.8 Kb");
        EXPECT_EQ(Node({"a", "y"})->TotalSize[smFileSize], 0);
        EXPECT_EQ(Node({"a", "y"})->FileCount, 0u);
        const std::string after = Shown();
        EXPECT_NE(after, before);
        if (live) {
            LetTheWatchListAgain();
            EXPECT_EQ(Shown(), after);
        }
        // Must come before the restore, which brings the file back to the drive.
        EXPECT_EQ(FreshRead(), after);
        EXPECT_THAT(TrashList(), testing::EndsWith(" " + Drive + "/a/y/big\n"));
        TrashRestore();
        EXPECT_EQ(fs::file_size(Drive + "/a/y/big"), 9000u);
        EXPECT_TRUE(Entries(HomeTrash, "info").empty());
    }
}

// A hard link moves one name: the space stays taken, as the question and the
// status bar say, and the tree is again what a fresh read finds, also where a
// later folder holds another name and now counts the file's space.
TEST_F(FileTrashFixture, AHardLinkedFileMovesOneNameAndKeepsItsSpace) {
    const struct {
        const char* What;
        // Further names for a/y/big, relative to the scratch folder; "outside" lies beyond the
        // drive that is read.
        std::vector<std::string> Links;
        // The link count less the moved name: 3 - 1 = 2 in the first case, 2 - 1 = 1 in the
        // second.
        const char* OtherLinks;
    } cases[] = {
        {"a name beside it and one outside the read",
         {"d/a/y/twin", "outside"},
         "2 other hard links"},
        {"a name in a later folder", {"d/b/big"}, "1 other hard link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Scratch.WriteFile("d/a/y/big", std::string(9000, 'b'));
        Scratch.MakeDirectory("d/b");
        for (const std::string& link : c.Links)
            fs::create_hard_link(Drive + "/a/y/big", Scratch / link);
        ReadDrive();
        // Listed once, at whichever name in y the read met first: the first row.
        List({"a"}, "x/file");
        Window().List->setCurrentItem(Window().List->topLevelItem(0));
        const std::string moved = Listed()[0];
        ASSERT_THAT(moved, testing::AnyOf("y/big", "y/twin"));
        // The linked file is listed once, beside x/file.
        EXPECT_EQ(Listed().size(), 2u);

        ASSERT_EQ(TrashFile(), "");

        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_THAT(Asked[0], testing::HasSubstr(std::string("It has ") + c.OtherLinks));
        EXPECT_EQ(Main().StatBar->text().toStdString(),
                  std::string("Emptying the trash frees nothing: the file has ") + c.OtherLinks);
        EXPECT_FALSE(fs::exists(Drive + "/a/" + moved));
        const std::string after = Shown();
        // In the second case a loses the 9000 bytes and b gains them, while the top total stays.
        EXPECT_EQ(FreshRead(), after);
        Program.reset();
        fs::remove_all(Drive + "/a/y");
        fs::remove_all(Drive + "/b");
        fs::remove_all(HomeTrash);
        // Links inside the drive are gone already, and fs::remove takes a missing path without
        // error; "outside" is the one still there.
        for (const std::string& link : c.Links)
            fs::remove(Scratch / link);
    }
}

// Each refusal names the file and why, and changes nothing: not the drive,
// not the tree, not the list, not the trash.
TEST_F(FileTrashFixture, WhatTheTrashRefusesEndsAtOnceAndChangesNothing) {
    // Keeps the old file under "-old". Its inode stays in use, so a new file in its place cannot
    // get the same number.
    const auto swap = [](const std::string& path, const std::function<void()>& put) {
        fs::rename(path, path + "-old");
        put();
    };
    const struct {
        const char* What;
        std::function<void(const std::string& drive)> Change;
        std::string Reason;
        // Whether the question comes first: a file that is no longer the one
        // read is refused before it.
        bool Asks = false;
    } cases[] = {
        {"the file gone", [](const std::string& d) { fs::remove(d + "/a/y/big"); },
         "/a/y/big is no longer there"},
        {"the file swapped for a link to itself",
         [&](const std::string& d) {
             // The link leads to the very file that was read, so comparing the target alone would
             // not notice the swap.
             swap(d + "/a/y/big", [&] { fs::create_symlink("big-old", d + "/a/y/big"); });
         },
         "/a/y/big is now a symbolic link"},
        {"the file swapped for a folder",
         [&](const std::string& d) {
             swap(d + "/a/y/big", [&] { fs::create_directory(d + "/a/y/big"); });
         },
         "/a/y/big is now a folder"},
        {"the file swapped for another file",
         [&](const std::string& d) {
             swap(d + "/a/y/big", [&] { std::ofstream(d + "/a/y/big") << "new"; });
         },
         "/a/y/big is now another file than the one that was read"},
        {"a folder above swapped for a link",
         [&](const std::string& d) {
             // Again the file at the end of the path is the one that was read; it is the folder
             // above that has changed.
             swap(d + "/a/y", [&] { fs::create_directory_symlink("y-old", d + "/a/y"); });
         },
         "/a/y is now a symbolic link"},
        {"an info folder that cannot be written", [this](const std::string&) { LockTrashInfo(); },
         "its entry cannot be made in " + Data + "/Trash/info: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Scratch.WriteFile("d/a/y/big", std::string(9000, 'b'));
        ReadDrive();
        List({"a"}, "y/big");
        const std::vector<std::string> listed = Listed();
        const std::string tree = Shown();
        c.Change(Drive);
        const std::set<std::string> before = Find(Drive);

        const std::string error = TrashFile();

        EXPECT_THAT(error, testing::StartsWith("The file " + Drive +
                                               "/a/y/big could not be moved to the trash: "));
        EXPECT_THAT(error, testing::HasSubstr(c.Reason));
        EXPECT_EQ(Asked.size(), c.Asks ? 1u : 0u);
        EXPECT_EQ(Find(Drive), before);
        EXPECT_EQ(Listed(), listed);
        EXPECT_EQ(Shown(), tree);
        EXPECT_TRUE(Entries(HomeTrash, "files").empty());
        EXPECT_TRUE(Entries(HomeTrash, "info").empty());
        UnlockTrashInfo();
        Program.reset();
        fs::permissions(Scratch.Path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Scratch / "home");
        // The other files of the fixture stay; in cases that made no y-old, remove_all finds
        // nothing to do.
        fs::remove_all(Drive + "/a/y");
        fs::remove_all(Drive + "/a/y-old");
    }
}

// Run by tests/platform/mounts_test.sh, in a mount namespace of its own: the
// tests mount what they need below their scratch folder.
struct TrashMounts : TrashFixture {
    void SetUp() override {
        if (std::getenv("ROOTLINE_MOUNT_FIXTURE") == nullptr)
            GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
    }
    // Fills the drive: files until no inode is left, or one file until no block is.
    static void Fill(const std::string& folder, bool inodes) {
        fs::create_directory(folder + "/fill");
        // For inodes, each round makes another empty file until open fails. For blocks, each round
        // appends 4096 bytes to the one file "0" until write fails. The limit ends the loop on a
        // drive that is larger than expected.
        for (int i = 0; i < 100000; ++i) {
            const std::string name = folder + "/fill/" + std::to_string(inodes ? i : 0);
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd < 0)
                return;
            const std::string block(4096, 'f');
            // The write is not reached when filling inodes, so those files take no blocks.
            const bool full = !inodes && ::write(fd, block.data(), block.size()) <= 0;
            ::close(fd);
            if (full)
                return;
        }
        ADD_FAILURE() << "the drive did not fill";
    }
    const std::string Uid = std::to_string(::getuid());
};

TEST_F(TrashMounts, AFullDriveOrAMountBelowEndsAtOnceAndChangesNothing) {
    const struct {
        const char* What;
        std::string Options;
        std::function<void(TrashMounts&)> Change;
        std::string Reason;
        // A mount below is refused before the question, which would name a
        // size that leaves out the mounted files.
        bool Asks = true;
    } cases[] = {
        {"no inode left", "size=1m,nr_inodes=64", [](TrashMounts& t) { Fill(t.Drive, true); },
         "its entry cannot be made in " + Drive + "/.Trash-" + Uid +
             "/info: No space left on device"},
        {"no block left", "size=64k", [](TrashMounts& t) { Fill(t.Drive, false); },
         "its entry cannot be written in " + Drive + "/.Trash-" + Uid +
             "/info: No space left on device"},
        {"a file system mounted below", "size=1m",
         [](TrashMounts& t) {
             // Mounted after the read, so the tree does not know of it.
             t.Scratch.MakeDirectory("d/a/x/inner");
             t.MountTmpfs(t.Drive + "/a/x/inner", "size=64k");
         },
         Drive + "/a/x/inner is a mount point; unmount it first", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        MountTmpfs(Drive, c.Options);
        // The trash is there already, as after an earlier move.
        Scratch.MakeDirectory("d/.Trash-" + Uid + "/files");
        // Existing folders leave the entry itself as the first thing that needs space. With no
        // inode left its file cannot be made; with no block left it can be made but not written.
        Scratch.MakeDirectory("d/.Trash-" + Uid + "/info");
        Scratch.WriteFile("d/a/x/f", "read");
        ReadDrive();
        c.Change(*this);
        const std::set<std::string> before = Find(Drive);

        const std::string error = Trash({"a"});

        EXPECT_THAT(error, testing::StartsWith("The folder " + Drive +
                                               "/a could not be moved to the trash: "));
        EXPECT_THAT(error, testing::HasSubstr(c.Reason));
        EXPECT_EQ(Asked.size(), c.Asks ? 1u : 0u);
        EXPECT_EQ(Find(Drive), before);
        EXPECT_NE(Node({"a"}), nullptr);
        EXPECT_TRUE(Entries(Drive + "/.Trash-" + Uid, "files").empty());
        // Empty also where the file was made and could not be written: the refused move takes it
        // away again.
        EXPECT_TRUE(Entries(Drive + "/.Trash-" + Uid, "info").empty());
        Program.reset();
        while (!Mounted.empty()) {
            ASSERT_EQ(::umount2(Mounted.back().c_str(), MNT_DETACH), 0);
            Mounted.pop_back();
        }
    }
}

// A folder on another drive goes to that drive's own trash, never across.
TEST_F(TrashMounts, AnotherDriveKeepsItsFolderInItsTopTrash) {
    const struct {
        const char* What;
        std::function<void(const ScratchDirectory&)> Prepare;
        // The trash folder that must be chosen, below the drive's top.
        std::string Trash;
    } cases[] = {
        {"no shared trash", [](const ScratchDirectory&) {}, "/.Trash-" + Uid},
        {"a sticky shared trash",
         [](const ScratchDirectory& s) {
             // The mode is set in a second step because the umask narrows the one given at
             // creation. The sticky bit, which keeps users from removing one another's entries, is
             // what makes the shared trash acceptable here.
             fs::create_directory(s / "d/.Trash");
             ::chmod((s / "d/.Trash").c_str(), 01777);
         },
         "/.Trash/" + Uid},
        {"a shared trash that is not sticky",
         [](const ScratchDirectory& s) {
             fs::create_directory(s / "d/.Trash");
             ::chmod((s / "d/.Trash").c_str(), 0777);
         },
         "/.Trash-" + Uid},
        {"a shared trash that is a link",
         [](const ScratchDirectory& s) {
             // The target is sticky, so being a link is the one thing that rules it out.
             fs::create_directory(s / "d/sticky");
             ::chmod((s / "d/sticky").c_str(), 01777);
             fs::create_directory_symlink("sticky", s / "d/.Trash");
         },
         "/.Trash-" + Uid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        MountTmpfs(Drive, "size=1m");
        c.Prepare(Scratch);
        Scratch.WriteFile("d/a/x/f", "moved");
        ReadDrive();
        const std::set<std::string> before = Find(Drive);

        ASSERT_EQ(Trash({"a", "x"}), "");

        const std::string trash = Drive + c.Trash;
        EXPECT_EQ(Find(Drive), Without(before, "/a/x"));
        EXPECT_EQ(ReadText(trash + "/files/x/f"), "moved");
        // In a drive's own trash the path is relative to the drive's top, here a/x, unlike the
        // absolute one in the home trash.
        EXPECT_THAT(ReadText(trash + "/info/x.trashinfo"),
                    testing::StartsWith("[Trash Info]\nPath=a/x\n"));
        // The home trash is not even created.
        EXPECT_FALSE(fs::exists(HomeTrash));
        EXPECT_THAT(TrashList(), testing::HasSubstr(" " + Drive + "/a/x\n"));
        TrashRestore();
        EXPECT_EQ(ReadText(Drive + "/a/x/f"), "moved");
        Program.reset();
        ASSERT_EQ(::umount2(Drive.c_str(), MNT_DETACH), 0);
        Mounted.clear();
    }
}

} // namespace

namespace {

struct FileTrashMounts : FileTrashFixture {
    void SetUp() override {
        if (std::getenv("ROOTLINE_MOUNT_FIXTURE") == nullptr)
            GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
        // The base constructor wrote its files into the plain folder, which the mount now hides,
        // so they are written again; d/notes is not.
        MountTmpfs(Drive, "size=1m");
        Scratch.WriteFile("d/a/y/big", std::string(9000, 'b'));
        Scratch.WriteFile("d/a/x/file", std::string(3000, 'x'));
    }
    // Hides the function of the same name in TrashFixture; here it is the drive's own trash
    // folder.
    const std::string Trash = Drive + "/.Trash-" + std::to_string(::getuid());
};

// A file of another drive goes to that drive's own trash.
TEST_F(FileTrashMounts, AFileOfAnotherDriveGoesToItsTopTrash) {
    ReadDrive();
    List({"a"}, "y/big");

    ASSERT_EQ(TrashFile(), "");

    EXPECT_EQ(fs::file_size(Trash + "/files/big"), 9000u);
    EXPECT_THAT(ReadText(Trash + "/info/big.trashinfo"),
                testing::StartsWith("[Trash Info]\nPath=a/y/big\n"));
    EXPECT_FALSE(fs::exists(HomeTrash));
    // Just x/file is left below a: 12000 - 9000.
    EXPECT_EQ(Node({"a"})->TotalSize[smFileSize], 3000);
    EXPECT_THAT(TrashList(), testing::HasSubstr(" " + Drive + "/a/y/big\n"));
    TrashRestore();
    EXPECT_EQ(fs::file_size(Drive + "/a/y/big"), 9000u);
}

// A file mounted over the one that was read is refused before the question.
TEST_F(FileTrashMounts, AFileMountedOverTheOneReadIsRefused) {
    ReadDrive();
    List({"a"}, "y/big");
    // Lies outside the drive, so that it belongs to another file system than the tmpfs.
    Scratch.WriteFile("other", "another drive's file");
    ASSERT_EQ(::mount((Scratch / "other").c_str(), (Drive + "/a/y/big").c_str(), nullptr, MS_BIND,
                      nullptr),
              0);
    // Added after the drive's own mount, so the destructor unmounts this one first.
    Mounted.push_back(Drive + "/a/y/big");
    const std::string tree = Shown();

    const std::string error = TrashFile();

    EXPECT_EQ(error, "The file " + Drive + "/a/y/big could not be moved to the trash: " + Drive +
                         "/a/y/big is now a mount point of another file system.");
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Shown(), tree);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"y/big", "x/file"}));
    EXPECT_FALSE(fs::exists(Trash));
}

} // namespace
