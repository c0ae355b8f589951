/*
 * Checks that a read can be saved and opened again as the same tree, and that a bad file is
 * refused with the window left as it was. The saved file is compared byte for byte with the output
 * of rootline-scan, run as a separate program. The sizes taken down right after the first read are
 * the reference for later trees. Files that could hang the program or fill its memory are opened
 * in a forked child, which sends its result back through a pipe.
 */
#include "formats/ScanLines.h"
#include "platform/EInOutError.h"
#include "support/FileBytes.h"
#include "support/TreeShape.h"
#include "tests/window/FolderFixture.h"
#include "tree/SizeText.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What rootline-scan --bytes writes for a folder.
std::string ScanOutput(const std::string& folder, std::int64_t clusterSize) {
    const std::string command = std::string(ROOTLINE_BINARY_DIR) +
                                "/rootline-scan --bytes --cluster " + std::to_string(clusterSize) +
                                " '" + folder + "'";
    std::string output;
    // If the scan cannot be started the output stays empty, and the comparison with the saved file
    // fails.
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
    std::vector<std::string> sizes{std::to_string(node.Level()) + " " + std::string(node.Name()) +
                                   " " + std::to_string(node.OwnSize(smAllocatedSize)) + " " +
                                   std::to_string(node.OwnSize(smFileSize)) + " " +
                                   std::to_string(node.TotalSize[0]) + " " +
                                   std::to_string(node.TotalSize[1])};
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
        // Drops the top's level and name: in "1 d: " the search from position 2 finds the blank
        // after the name. A top name with a blank in it would be cut too early.
        Read0.front() = Read0.front().substr(Read0.front().find(' ', 2)); // the top's name differs
        // The scan must round with the same cluster size, or the allocated sizes in the two files
        // would differ.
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
    EXPECT_EQ(ReadBytes(SaveFile), ScanOutput(Scratch / "d", ClusterSize));

    Main.OpenSavedRead(QString::fromStdString(SaveFile));
    std::vector<std::string> loaded = Sizes(*TopNode());
    EXPECT_EQ(loaded.front().substr(0, 2), "1 ");
    loaded.front() = loaded.front().substr(loaded.front().find(' ', 2));
    EXPECT_EQ(loaded, Read0);
    EXPECT_EQ(BrokenInvariant(View.Tree()), "");
    EXPECT_EQ(Main.windowTitle().toStdString(),
              FirstCharacters("Rootline - saved.txt: " + Scratch / "d", 90));
    EXPECT_EQ(Main.StatBar->text(), "Saved read: saved.txt");
    // A saved read belongs to no drive, so d's button has no border until that drive is read
    // again.
    EXPECT_FALSE(Program.Button('d').Border());
    EXPECT_EQ(View.SizeMode(), smFileSize);
    EXPECT_EQ(View.BarScale(), TopNode()->TotalSize[smFileSize]);
    Main.ShowAllocatedSizeMnu->trigger();
    EXPECT_EQ(View.BarScale(), TopNode()->TotalSize[smAllocatedSize]);

    // Its paths are those of the machine that read it; nothing to open here.
    SelectRow("a");
    Main.CopyPath1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Scratch / "d/a");
    EXPECT_THAT(Enabled(), testing::ElementsAre("&Copy path", "Zoom &in"));
    Main.ZoomIn1->trigger();
    EXPECT_EQ(Main.windowTitle().toStdString(),
              FirstCharacters("Rootline - saved.txt: " + Scratch / "d/a", 90));

    // A saved read saves again as it came.
    Main.SaveRead(QString::fromStdString(Scratch / "again.txt"));
    // The view was zoomed into a when the second file was written, so equal bytes mean that the
    // whole read was saved again.
    EXPECT_EQ(ReadBytes(Scratch / "again.txt"), ReadBytes(SaveFile));

    // The next read is captioned as a read again.
    Read("d/a");
    EXPECT_EQ(Main.windowTitle(), "Rootline - d:\\a");
    EXPECT_TRUE(Program.Button('d').Border());
}

TEST_F(SavedReadFixture, DamagedOrMissingFileChangesNothing) {
    Main.SaveRead(QString::fromStdString(SaveFile));
    std::string damaged = ReadBytes(SaveFile);
    // find gives the first line end that is followed by a tab, and + 2 lands on that tab, so the
    // line goes from one tab to three.
    damaged.insert(damaged.find("\r\n\t") + 2, "\t\t"); // the second line two levels too deep
    const std::string damagedFile = Scratch.WriteFile("damaged.txt", damaged);
    const QString caption = Main.windowTitle(), status = Main.StatBar->text();

    try {
        Main.OpenSavedRead(QString::fromStdString(damagedFile));
        ADD_FAILURE() << "taken";
    } catch (const ESavedReadError& error) {
        EXPECT_EQ(error.Line, 2);
        EXPECT_THAT(error.what(),
                    testing::StartsWith("The saved read damaged.txt cannot be opened: "
                                        "line 2: indented more than one level"));
    }
    EXPECT_THROW(Main.OpenSavedRead(QString::fromStdString(Scratch / "gone.txt")), EInOutError);

    std::vector<std::string> now = Sizes(*TopNode());
    now.front() = now.front().substr(now.front().find(' ', 2));
    EXPECT_EQ(now, Read0);
    EXPECT_EQ(TopNode()->Name(), "d:");
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_EQ(Main.StatBar->text(), status);
    EXPECT_TRUE(Program.Button('d').Border());
    EXPECT_EQ(Main.ShownRead().Kind, TShownRead::Folder);
}

// A number from /proc/self/status or /proc/self/io, by its label.
std::int64_t ProcessFigure(const char* file, const std::string& label) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // The label must start the line. stoll skips the blanks after it and stops at a unit, so
        // "VmSize:  2048 kB" gives 2048. The -1 below means that no line had the label or the file
        // could not be read.
        if (line.rfind(label, 0) == 0)
            return std::stoll(line.substr(label.size()));
    }
    return -1;
}

struct TOpenOutcome {
    std::string Text; // the refusal's, or how the child ended
    // How far rchar rose in the child. It counts the bytes returned by read calls, zeros from a
    // hole or a device included.
    std::int64_t BytesRead = 0;
};

// Opens a saved read in a child process, where a hang or a flood of memory
// ends that child and fails the test instead of holding or sinking it.
TOpenOutcome OpenInChild(TDiskspanMain& main, const std::string& file) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {"no pipe"};
    // The child works on a copy of the process, window included, so what it opens leaves the
    // parent's tree alone. The alarm ends it after 20 seconds if it hangs, and _exit ends it
    // without running the copied program's destructors and exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(20);
        // 256 Mb more than is mapped now, sanitizers' reservations included.
        const rlim_t mapped = rlim_t(ProcessFigure("/proc/self/status", "VmSize:")) * 1024;
        // VmSize is given in units of 1,024 bytes; 256 << 20 adds 268,435,456 bytes. A
        // std::bad_alloc from beyond that limit is a std::exception, so it is caught below and
        // sent as the text.
        const rlimit limit{mapped + (rlim_t(256) << 20), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        const std::int64_t before = ProcessFigure("/proc/self/io", "rchar:");
        std::string text = "opened";
        try {
            main.OpenSavedRead(QString::fromStdString(file));
        } catch (const std::exception& error) {
            text = error.what();
        }
        // The count comes first so that the parent can split at the first blank: "4096 opened"
        // gives 4096 and "opened".
        text = std::to_string(ProcessFigure("/proc/self/io", "rchar:") - before) + " " + text;
        [[maybe_unused]] const ssize_t written = ::write(channel[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    // read returns 0 only once every writing end is closed, so the parent must have closed its own
    // before this loop.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal, such as the alarm's, did not exit normally; the signal's number
    // then becomes the text, which matches no expected refusal.
    if (!WIFEXITED(status) || text.find(' ') == std::string::npos)
        return {"ended by signal " + std::to_string(WTERMSIG(status))};
    return {text.substr(text.find(' ') + 1), std::stoll(text.substr(0, text.find(' ')))};
}

// Only a regular file is read, and no further than its first bad line.
TEST_F(SavedReadFixture, HostileFilesAreRefusedWithoutHangingOrFloodingMemory) {
    // Opening a named pipe that nobody writes to waits without end, and /dev/zero below never runs
    // out of bytes.
    const std::string fifo = Scratch / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeros = Scratch / "zeros.txt";
    ASSERT_EQ(::symlink("/dev/zero", zeros.c_str()), 0);
    const std::string cut = Scratch.WriteFile("cut.txt", "/d\t9\t9\r\n\ta\t5\t1");
    // A gigabyte whose second line is wrong, the rest a hole of zeros.
    const std::string large = Scratch.WriteFile("large.txt", "/d\t9\t9\r\n\ta\t5x\t1\r\n");
    // The added part takes no disk space, but a reader that went on past the second line would get
    // a gigabyte of zeros.
    std::filesystem::resize_file(large, std::uintmax_t(1) << 30);
    const struct {
        std::string File;
        std::string Refusal;
    } cases[] = {
        {fifo, "The saved read " + fifo + " cannot be opened: it is not a regular file."},
        {zeros, "The saved read " + zeros + " cannot be opened: it is not a regular file."},
        {cut, "The saved read cut.txt cannot be opened: line 2: the file ends in the middle "
              "of a line."},
        {large, "The saved read large.txt cannot be opened: line 2: the file size is not a "
                "number of bytes."},
    };
    for (const auto& c : cases) {
        const TOpenOutcome outcome = OpenInChild(Main, c.File);
        EXPECT_EQ(outcome.Text, c.Refusal);
        // The limit of 1,048,576 bytes leaves room for the reads of /proc that the count takes in,
        // and a full read of the large file would be about a thousand times that.
        EXPECT_LT(outcome.BytesRead, 1 << 20) << c.File;
    }
}

TEST_F(SavedReadFixture, SaveIsOfferedOnlyWithATree) {
    EXPECT_TRUE(Main.SaveRead1->isEnabled());
    EXPECT_EQ(Main.SaveRead1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Clicks Cancel as soon as the read lets events through. Unlike a cancelled F5, a cancelled
    // ReadFolder leaves no tree, so there is nothing to save, while opening a file needs none.
    QTimer::singleShot(
        0, [&] { Program.BuildingDlg().findChild<QPushButton*>("CancelBtn")->click(); });
    EXPECT_THROW(Main.ReadFolder(QString::fromStdString(Scratch / "d")), EAbort);
    EXPECT_EQ(TopNode(), nullptr);
    EXPECT_FALSE(Main.SaveRead1->isEnabled());
    EXPECT_TRUE(Main.OpenSavedRead1->isEnabled());
}

} // namespace
