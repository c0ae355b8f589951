#include "platform/EInOutError.h"
#include "platform/NumericInput.h"
#include "platform/TextFile.h"
#include "support/FileBytes.h"
#include "support/ScopedDriveTable.h"
#include "support/ScratchDirectory.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NumericInput, FieldGrammar) {
    const struct {
        const char* field;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"-6", -6},
        {"+12", 12},
        {"007", 7},
        {"12632256", 12632256},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$C0C0C0", 12632256},
        {"$c0c0c0", 12632256},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"$000000001", 1},
        {"-$10", -16},
        {"+$10", 16},
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"$G", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"12632256:", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"12\xe9", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIntegerField(c.field), c.value) << c.field;
    }
}

// Reads up to four values as the colour file does (a value, then the rest of its
// line) and stops at the first failure.
struct ReadOutcome {
    std::vector<std::int32_t> values;
    int failure = 0;
};

ReadOutcome ReadFourValues(const std::string& path) {
    TTextFile file(path);
    file.OpenForReading();
    ReadOutcome outcome;
    if ((outcome.failure = file.IOResult()) != 0) {
        return outcome;
    }
    for (int line = 0; line < 4; ++line) {
        std::int32_t value = file.ReadInteger();
        file.SkipLine();
        if ((outcome.failure = file.IOResult()) != 0) {
            break;
        }
        outcome.values.push_back(value);
    }
    file.Close();
    return outcome;
}

TEST(TextFile, ReadingRules) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::int32_t> values;
        int failure;
    } cases[] = {
        {"four lines with CR LF",
         "-6 : Window color\r\n12632256 : Bar color\r\n-9 : Text color\r\n0 : Bar text color\r\n",
         {-6, 12632256, -9, 0},
         0},
        {"an empty file reads zeros", "", {0, 0, 0, 0}, 0},
        {"an LF alone ends no line", "1 : a\n2 : b\n3 : c\n4 : d\n", {1, 0, 0, 0}, 0},
        {"blank lines before a value are passed over", "\r\n\r\n5 x\r\n6\r\n", {5, 6, 0, 0}, 0},
        {"tabs and control characters are blanks", "\t\x01\x1f 7 a\r\n\t-8\r\n", {7, -8, 0, 0}, 0},
        {"code 26 ends the text",
         "1\r\n\x1a"
         "2\r\n3\r\n",
         {1, 0, 0, 0},
         0},
        {"a CR alone ends a line, the LF after it is skipped once",
         "1\r2\r\n\n3\r\n",
         {1, 2, 3, 0},
         0},
        {"hexadecimal", "$C0C0C0 : Bar color\r\n$ffffffff\r\n", {12632256, -1, 0, 0}, 0},
        {"no blank before the colon", "-6 : a\r\n12632256: Bar color\r\n", {-6}, kIoInvalidNumber},
        {"out of range", "2147483648\r\n", {}, kIoInvalidNumber},
        {"a byte above 127 in the number", "12\xe9\r\n", {}, kIoInvalidNumber},
        {"only 32 characters are taken", std::string(32, '0') + "1\r\n9\r\n", {0, 9, 0, 0}, 0},
        {"a last line without its end", "1\r\n2", {1, 2, 0, 0}, 0},
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = scratch.WriteFile("values.ini", c.bytes);
        ReadOutcome outcome = ReadFourValues(path);
        EXPECT_EQ(outcome.values, c.values);
        EXPECT_EQ(outcome.failure, c.failure);
    }
}

TEST(TextFile, InvalidNumberRaisesWithThePlatformText) {
    ScratchDirectory scratch;
    TTextFile file(scratch.WriteFile("bad.ini", "x1\r\n"));
    file.OpenForReading();
    EXPECT_EQ(file.ReadInteger(), 0);
    try {
        file.CheckIOResult();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, kIoInvalidNumber);
        EXPECT_STREQ(error.what(), "Invalid numeric input");
    }
    EXPECT_EQ(file.IOResult(), 0) << "raising clears the result";
}

TEST(TextFile, WritesLinesWithCrLf) {
    ScratchDirectory scratch;
    ScopedDriveTable drives({{'d', scratch.Path()}});
    TTextFile file("d:\\Rootline.ini");
    file.Create();
    file.WriteInteger(-6);
    file.WriteText(" : Window color");
    file.WriteLineEnd();
    file.WriteInteger(12632256);
    file.WriteText(" : Bar color");
    file.WriteLineEnd();
    file.WriteInteger(5000000000LL);
    file.Close();
    EXPECT_EQ(file.IOResult(), 0);
    EXPECT_EQ(ReadBytes(scratch / "Rootline.ini"),
              "-6 : Window color\r\n12632256 : Bar color\r\n5000000000");
    EXPECT_EQ(EntriesOf(scratch.Path()), std::vector<std::string>{"Rootline.ini"});
}

TEST(TextFile, ReplacementAppearsOnlyWhenClosed) {
    ScratchDirectory scratch;
    std::string path = scratch.WriteFile("Rootline.ini", "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        TTextFile file(path);
        file.Create();
        file.WriteText("new");
        EXPECT_EQ(ReadBytes(path), "old\r\n");
        // Never closed: the old file stays and nothing else is left.
    }
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(EntriesOf(scratch.Path()), std::vector<std::string>{"Rootline.ini"});

    TTextFile file(path);
    file.Create();
    file.WriteText("new");
    file.Close();
    EXPECT_EQ(file.IOResult(), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
}

TEST(TextFile, FailedWriteLeavesTheOldFileWhole) {
    ScratchDirectory scratch;
    std::string path = scratch.WriteFile("Rootline.ini", "old\r\n");
    // A file size limit makes the write fail as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);

    // Checked once after all steps: the later steps did nothing.
    TTextFile checkedAtEnd(path);
    checkedAtEnd.Create();
    checkedAtEnd.WriteText("a longer text");
    checkedAtEnd.WriteLineEnd();
    checkedAtEnd.Close();
    int endResult = checkedAtEnd.IOResult();
    // Checked after each step: the close that follows commits nothing either.
    TTextFile checkedPerStep(path);
    checkedPerStep.Create();
    int createResult = checkedPerStep.IOResult();
    checkedPerStep.WriteText("a longer text");
    int writeResult = checkedPerStep.IOResult();
    checkedPerStep.Close();

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(endResult, kIoWriteError);
    EXPECT_EQ(createResult, 0);
    EXPECT_EQ(writeResult, kIoWriteError);
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(EntriesOf(scratch.Path()), std::vector<std::string>{"Rootline.ini"});
}

// A signal that would end the program while a replacement is written (a
// save of a large read takes a while) ends it only once the temporary file
// is gone: the file is replaced whole and nothing else is left.
TEST(TextFile, ASignalWhileReplacingLeavesNoTemporaryFile) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        for (const bool written : {false, true}) {
            SCOPED_TRACE(std::to_string(signal) + (written ? " after a write" : " at once"));
            ScratchDirectory scratch;
            const std::string path = scratch.WriteFile("saved.txt", "old");
            int ready[2], go[2];
            ASSERT_EQ(::pipe(ready), 0);
            ASSERT_EQ(::pipe(go), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(ready[0]);
                ::close(go[1]);
                ::alarm(20); // a hang ends the child, not the test
                std::signal(signal, SIG_DFL);
                TTextFile file(path);
                file.Create();
                if (written) {
                    file.WriteText("half ");
                }
                char byte = 'x';
                // The signal is sent now; the pipe's end says it was.
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 0) {
                    ::_exit(2);
                }
                file.WriteText("new");
                file.Close();
                ::_exit(file.IOResult() == 0 ? 0 : 3);
            }
            ::close(ready[1]);
            ::close(go[0]);
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            ASSERT_EQ(::kill(child, signal), 0);
            ::close(go[1]);
            ::close(ready[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(EntriesOf(scratch.Path()), std::vector<std::string>{"saved.txt"});
            EXPECT_EQ(ReadBytes(path), written ? "half new" : "new");
        }
    }
}

TEST(TextFile, NeverWritesThroughASymbolicLink) {
    ScratchDirectory scratch;
    std::string target = scratch.WriteFile("target", "precious");
    std::string link = scratch / "Rootline.ini";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    TTextFile replacing(link);
    replacing.Create();
    replacing.WriteText("colours");
    replacing.Close();
    EXPECT_EQ(replacing.IOResult(), 0);
    EXPECT_EQ(ReadBytes(target), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(link), "colours");

    std::string dangling = scratch / "probe";
    ASSERT_EQ(::symlink((scratch / "would-be-created").c_str(), dangling.c_str()), 0);
    TTextFile fresh(dangling);
    fresh.CreateNew();
    EXPECT_EQ(fresh.IOResult(), kIoAccessDenied);
    EXPECT_FALSE(std::filesystem::exists(scratch / "would-be-created"));
}

TEST(TextFile, CreateNewIsExclusiveAndPrivate) {
    ScratchDirectory scratch;
    std::string existing = scratch.WriteFile("taken", "keep");
    TTextFile taken(existing);
    taken.CreateNew();
    EXPECT_EQ(taken.IOResult(), kIoAccessDenied);
    EXPECT_EQ(ReadBytes(existing), "keep");

    TTextFile fresh(scratch / "new");
    fresh.CreateNew();
    fresh.WriteText("Hi there");
    fresh.WriteLineEnd();
    fresh.Close();
    EXPECT_EQ(fresh.IOResult(), 0);
    EXPECT_EQ(ReadBytes(scratch / "new"), "Hi there\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((scratch / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TextFile, StepResults) {
    ScratchDirectory scratch;
    ScopedDriveTable drives({{'d', scratch.Path()}});
    std::string existing = scratch.WriteFile("file", "1\r\n");

    TTextFile closed(existing);
    closed.WriteText("x");
    EXPECT_EQ(closed.IOResult(), kIoFileNotOpen);
    EXPECT_EQ(closed.IOResult(), 0) << "reading the result clears it";

    TTextFile reading(existing);
    reading.OpenForReading();
    reading.WriteText("x");
    EXPECT_EQ(reading.IOResult(), kIoNotOpenForOutput);
    reading.Close();

    TTextFile writing(scratch / "other");
    writing.Create();
    writing.ReadInteger();
    EXPECT_EQ(writing.IOResult(), kIoNotOpenForInput);
    writing.Close();

    // While a failure waits unread, later steps do nothing.
    TTextFile missing(scratch / "missing");
    missing.OpenForReading();
    missing.Erase();
    EXPECT_EQ(missing.IOResult(), kIoFileNotFound);

    const struct {
        std::string name;
        int openResult;
    } opens[] = {
        {"d:\\file", 0},
        {"d:\\missing", kIoFileNotFound},
        {"d:\\file\\below", kIoPathNotFound},
        {"q:\\file", kIoPathNotFound},
        {scratch.Path(), kIoAccessDenied},
        {"/dev/zero", kIoReadError}, // a device, which would never end
    };
    for (const auto& c : opens) {
        TTextFile file(c.name);
        file.OpenForReading();
        EXPECT_EQ(file.IOResult(), c.openResult) << c.name;
        file.Close();
        file.IOResult();
    }
}

TEST(TextFile, EraseRemovesTheNameOnly) {
    ScratchDirectory scratch;
    std::string target = scratch.WriteFile("target", "stays");
    std::string link = scratch / "link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    TTextFile file(link);
    file.Erase();
    EXPECT_EQ(file.IOResult(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "stays");
    file.Erase();
    EXPECT_EQ(file.IOResult(), kIoFileNotFound);
}

} // namespace
