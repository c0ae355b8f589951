/*
 * Puts a table of three drives in place for one test and compares what the drive functions report
 * with a direct statvfs call on the same folder. The query tests hand in their own function in
 * place of statvfs, so a huge, a silent and a failing drive can be played without having one. The
 * error mode test needs none of this.
 */
#include "platform/CriticalErrorMode.h"
#include "platform/DriveSpace.h"
#include "platform/FileSystemQuery.h"
#include "support/ScopedDriveTable.h"
#include "support/ScratchDirectory.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(DriveSpace, NumbersTypesAndSpaces) {
    ScratchDirectory scratch;
    std::vector<DriveInfo> drives{{'c', kFixedDrive, "/", "", ""},
                                  {'d', kRemovableDrive, scratch.Path(), "", ""},
                                  {'e', kNetworkDrive, scratch / "gone", "", ""}};
    ScopedDriveTable table{DriveTable(drives)};

    // The type counts from 0 = a, the spaces from 1 = a.
    EXPECT_EQ(DriveType(2), kFixedDrive);
    EXPECT_EQ(DriveType(3), kRemovableDrive);
    EXPECT_EQ(DriveType(4), kNetworkDrive);
    // Just outside the letters lie -1 and 26. Inside them, 0, 1, 5 and 25 are a, b, f and z, which
    // have no entry in the table.
    for (int drive : {-1, 0, 1, 5, 25, 26}) {
        EXPECT_EQ(DriveType(drive), kNoDrive) << drive;
    }

    struct statvfs info {};
    ASSERT_EQ(::statvfs(scratch.Path().c_str(), &info), 0);
    // Blocks are counted in units of f_frsize; the cast comes first so that the product is worked
    // out in 64 bits.
    std::int64_t total = static_cast<std::int64_t>(info.f_blocks) * info.f_frsize;
    EXPECT_EQ(TotalSize(4), total);
    EXPECT_GT(FreeSpace(4), 0);
    // Other programs may write to the disk between two calls, so free space is held to bounds and
    // not to an exact value.
    EXPECT_LE(FreeSpace(4), total);
    EXPECT_EQ(FragmentSize(4), static_cast<std::int64_t>(info.f_frsize));

    // A folder that is gone, and numbers that are no drive.
    for (int drive : {5, 0, 1, 6, 27}) {
        EXPECT_EQ(FreeSpace(drive), -1) << drive;
        EXPECT_EQ(TotalSize(drive), -1) << drive;
        EXPECT_EQ(FragmentSize(drive), -1) << drive;
    }
}

TEST(DriveSpace, SizesBeyondThirtyTwoBits) {
    StatFunction huge = [](const char*, struct statvfs* info) {
        *info = {};
        info->f_frsize = 4096;
        info->f_blocks = 1000000000; // about 4 TB
        info->f_bavail = 600000000;
        return 0;
    };
    std::optional<struct statvfs> info = QueryFileSystem("/huge", 1s, huge);
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<std::int64_t>(info->f_blocks) * info->f_frsize, 4096000000000LL);
}

TEST(DriveSpace, DriveThatDoesNotAnswerGivesUpAndIsNotAskedAgain) {
    std::promise<void> release;
    // Shared, because more than one call may wait on it: each copy of the function below carries
    // its own handle to the one release.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    StatFunction hanging = [&calls, released](const char*, struct statvfs* info) {
        ++calls;
        released.wait();
        *info = {};
        return 0;
    };
    EXPECT_FALSE(QueryFileSystem("/net/silent", 50ms, hanging));
    // While the first call hangs, the same drive fails at once.
    EXPECT_FALSE(QueryFileSystem("/net/silent", 10s, hanging));
    EXPECT_EQ(calls.load(), 1);

    // The hung call needs a moment to return after the release, so a query may still fail at
    // first. The loop asks up to 200 times, with pauses that add up to 2 seconds at most.
    release.set_value();
    std::optional<struct statvfs> answer;
    for (int attempt = 0; attempt < 200 && !answer; ++attempt) {
        answer = QueryFileSystem("/net/silent", 1s, hanging);
        if (!answer) {
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_TRUE(answer);

    StatFunction failing = [](const char*, struct statvfs*) { return -1; };
    EXPECT_FALSE(QueryFileSystem("/net/failing", 1s, failing));
}

TEST(DriveSpace, CriticalErrorModeReturnsThePreviousMode) {
    // Each call is judged by what the next one returns, and the last puts back the mode found at
    // the start.
    bool original = SetCriticalErrorMode(true);
    EXPECT_TRUE(SetCriticalErrorMode(false));
    EXPECT_FALSE(SetCriticalErrorMode(original));
}

} // namespace
