/*
 * Checks the translation between drive-letter paths and Linux paths in both directions. Each test
 * that depends on drives sets up a scoped table first, and c: stands for the root without an entry
 * in it.
 */
#include "platform/Paths.h"
#include "support/ScopedDriveTable.h"
#include "support/ScratchDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using Translation = std::optional<std::string>;

ScopedDriveTable SampleDrives() {
    // The folder of e: lies below that of d:, so the longest matching folder has to win.
    return ScopedDriveTable({{'d', "/home"}, {'e', "/home/anna/remote"}, {'f', "/mnt/data set"}});
}

TEST(Paths, ProgramPathToLinux) {
    ScopedDriveTable drives = SampleDrives();
    // Letter case matters for neither the drive nor the result: names keep theirs. Bytes such as a
    // tab or UTF-8 pass through unchanged, and a drive without an entry, or no drive at all, gives
    // nothing.
    const struct {
        const char* program;
        Translation linux;
    } cases[] = {
        {"c:\\usr\\lib", "/usr/lib"},
        {"C:\\usr\\lib", "/usr/lib"},
        {"c:\\", "/"},
        {"c:", "/"},
        {"d:\\", "/home"},
        {"d:", "/home"},
        {"d:\\anna\\Notes.TXT", "/home/anna/Notes.TXT"},
        {"e:\\src", "/home/anna/remote/src"},
        {"f:\\x", "/mnt/data set/x"},
        {"c:\\caf\xc3\xa9\\tab\there", "/caf\xc3\xa9/tab\there"},
        {"g:\\", std::nullopt},
        {"a:\\", std::nullopt},
        {"\\usr", std::nullopt},
        {"/usr/lib", std::nullopt},
        {"", std::nullopt},
        {"1:\\", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramPathToLinux(c.program), c.linux) << c.program;
    }
}

TEST(Paths, LinuxPathToProgram) {
    ScopedDriveTable drives = SampleDrives();
    // "/home/anna/remote/src/a.c" goes to e: and not to "d:\anna\remote", while
    // "/home/anna/remoteX" stays on d:, because a drive's folder matches whole components only.
    const struct {
        const char* linux;
        Translation program;
    } cases[] = {
        {"/", "c:\\"},
        {"/usr/lib", "c:\\usr\\lib"},
        {"/home", "d:\\"},
        {"/home/anna", "d:\\anna"},
        {"/homework", "c:\\homework"},
        {"/home/anna/remote/src/a.c", "e:\\src\\a.c"},
        {"/home/anna/remoteX", "d:\\anna\\remoteX"},
        {"/mnt/data set/x", "f:\\x"},
        {"/tmp/\xff\n", "c:\\tmp\\\xff\n"},
        {"relative/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinuxPathToProgram(c.linux), c.program) << c.linux;
    }
}

TEST(Paths, ResolvePathTakesEitherForm) {
    ScopedDriveTable drives = SampleDrives();
    EXPECT_EQ(ResolvePath("d:\\anna"), "/home/anna");
    EXPECT_EQ(ResolvePath("/etc/x"), "/etc/x");
    EXPECT_EQ(ResolvePath("q:\\x"), std::nullopt);
}

TEST(Paths, CurrentDirectoryAndDriveRelativeNames) {
    ScratchDirectory scratch;
    std::string folder = scratch.MakeDirectory("work dir");
    ScopedDriveTable drives({{'d', scratch.Path()}});
    std::string saved = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), "d:\\work dir");
    // A leading backslash without a drive means the root of the current directory's drive, here
    // d:, and not the current directory itself.
    EXPECT_EQ(ResolvePath("\\probe"), scratch.Path() + "/probe");
    // The current directory belongs to the whole process, so later tests would inherit the scratch
    // folder.
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

TEST(Paths, ExecutablePathNamesThisProgram) {
    std::string linux = ExecutableLinuxPath();
    ASSERT_FALSE(linux.empty());
    EXPECT_EQ(::access(linux.c_str(), X_OK), 0);
    EXPECT_NE(linux.find("test_platform"), std::string::npos);
    std::string program = ExecutablePath();
    // Guards the index below: the shortest full path is a letter, a colon and a backslash.
    ASSERT_GE(program.size(), 3u);
    EXPECT_EQ(program[1], ':');
    EXPECT_EQ(ProgramPathToLinux(program), linux);
}

} // namespace
