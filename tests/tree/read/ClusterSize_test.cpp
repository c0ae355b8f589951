/*
 * Tests how DetermineClusterSize finds a drive's allocation unit by writing a small probe file and
 * seeing how far the free space drops. In most tests a FakeDrive supplies the drive type and the
 * space figures, while the probe is a real file in a scratch folder mapped to drive d. The
 * expected order is drive type, free space, probe, free space again, with the fragment size and
 * then an estimate from the total size as fallbacks. FakeDrive counts the readings and can run a
 * hook between probe and result, which lets the tests inspect the folder, throw or raise a signal
 * in mid-measurement. Afterwards they check that no probe remains.
 */
#include "platform/DriveSpace.h"
#include "platform/Drives.h"
#include "support/FileBytes.h"
#include "support/ScopedDriveTable.h"
#include "support/ScratchDirectory.h"
#include "tree/read/ClusterSize.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets callers compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Queries that answer from fixed values and record what was asked. The free
// space drops between the two readings of a measurement: by drops[k] in the
// k-th measurement, by `measuredDrop` once `drops` runs out; `onSecondReading`
// sees the drive while the first probe file is there.
struct FakeDrive {
    int type = kFixedDrive;
    std::int64_t freeSpace = 50000000;
    std::int64_t measuredDrop = 4096;
    std::vector<std::int64_t> drops;
    // Differs from the default drop of 4096, so a result tells its source: 4096 was measured, 1024
    // is the fallback.
    std::int64_t fragment = 1024;
    // Gives an estimate of 4096, because it lies between the limits 133000000 and 267000000.
    std::int64_t total = 200000000;
    std::function<void()> onSecondReading;

    // False makes the measurement use the named probe file, even where unnamed files are
    // supported.
    bool unnamedProbe = true;

    std::vector<int> drivesAsked;
    int freeReadings = 0;

    // The queries hold a pointer to this object, so it must outlive them and stay where it is.
    TDriveQueries Queries() {
        TDriveQueries queries{
            [this](int drive) {
                // The type query counts drives from 0 and the others from 1; adding 1 records
                // drive d as 4 in both cases.
                drivesAsked.push_back(drive + 1);
                return type;
            },
            [this](int drive) {
                drivesAsked.push_back(drive);
                // Odd readings open a measurement and return the full free space; even ones close
                // it and return the lowered figure.
                if (++freeReadings % 2 == 1) {
                    return freeSpace;
                }
                // Runs in the first measurement alone, even when a second one follows.
                if (freeReadings == 2 && onSecondReading) {
                    onSecondReading();
                }
                // Reading 2 gives index 0 and reading 4 gives index 1. The increment above has
                // already happened, so an even count is at least 2 and the subtraction cannot
                // wrap.
                std::size_t measurement = freeReadings / 2 - 1;
                return freeSpace - (measurement < drops.size() ? drops[measurement] : measuredDrop);
            },
            [this](int drive) {
                drivesAsked.push_back(drive);
                return total;
            },
            [this](int drive) {
                drivesAsked.push_back(drive);
                return fragment;
            }};
        queries.UnnamedProbe = unnamedProbe;
        return queries;
    }
};

// The unnamed probe that this process holds open in `folder`: its text, or
// nullopt when there is none.
std::optional<std::string> OpenUnnamedProbe(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error code form keeps a descriptor that has gone by now from throwing; such an entry
        // is skipped.
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // An O_TMPFILE file shows as "folder/#inode (deleted)".
        if (!error && target.rfind(folder + "/#", 0) == 0) {
            // Opening the entry under /proc gives a new file offset, so the text is read from its
            // start although the probe's own descriptor stands behind what it wrote.
            return ReadBytes(entry.path().string());
        }
    }
    return std::nullopt;
}

class ClusterSizeOnScratchDrive : public ::testing::Test {
protected:
    // Must be declared before the drive table, which takes its path; destruction then runs the
    // other way round.
    ScratchDirectory root;
    ScopedDriveTable drives{{{'d', root.Path()}}};
};

// The first three cases report a fixed drive and still expect 512, so the letter alone decides
// there. For drive d the removable type decides and gives 8192.
TEST_F(ClusterSizeOnScratchDrive, FloppyAndRemovableDrivesAreNeverTouched) {
    const struct {
        const char* path;
        int type;
        std::int64_t unit;
    } cases[] = {
        {"a:\\", kFixedDrive, 512},          {"B:\\games", kFixedDrive, 512},
        {"@:\\", kFixedDrive, 512},          {"d:\\", kRemovableDrive, 8192},
        {"D:\\x\\y", kRemovableDrive, 8192},
    };
    for (const auto& c : cases) {
        FakeDrive drive;
        drive.type = c.type;
        EXPECT_EQ(DetermineClusterSize(c.path, drive.Queries()), c.unit) << c.path;
        // No reading of the free space means that no measurement was begun; the empty folder
        // checked at the end agrees.
        EXPECT_EQ(drive.freeReadings, 0) << c.path;
    }
    EXPECT_TRUE(EntriesOf(root.Path()).empty());
}

TEST_F(ClusterSizeOnScratchDrive, MeasuresWithAProbeInTheRootThatIsGoneAfterwards) {
    // Unnamed where the file system allows it, else the named fallback.
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        FakeDrive drive;
        drive.unnamedProbe = unnamed;
        std::vector<std::string> duringMeasurement;
        std::optional<std::string> probeText;
        // The hook runs while the probe exists, the one moment at which its name and contents can
        // be observed.
        drive.onSecondReading = [&] {
            duringMeasurement = EntriesOf(root.Path());
            probeText = unnamed ? OpenUnnamedProbe(root.Path())
                                : std::optional(ReadBytes(root / "~~RL9876.TMP"));
        };
        // Both measurements drop from 50000000 to 49995904. The second is needed because 4096
        // differs from the fragment size of 1024.
        EXPECT_EQ(DetermineClusterSize("d:\\some\\folder", drive.Queries()), 4096);
        // An unnamed probe has no directory entry, so the folder looks empty even during the
        // measurement.
        EXPECT_EQ(duringMeasurement,
                  unnamed ? std::vector<std::string>{} : std::vector<std::string>{"~~RL9876.TMP"});
        EXPECT_EQ(probeText, "Hi there\r\n");
        EXPECT_TRUE(EntriesOf(root.Path()).empty());
        EXPECT_EQ(OpenUnnamedProbe(root.Path()), std::nullopt) << "closed afterwards";
        // Drive d is number 4 for every query.
        for (int asked : drive.drivesAsked) {
            EXPECT_EQ(asked, 4);
        }
    }
}

// Occupies the first probe name in four ways and expects the measurement to move on to the next
// name, leaving the occupant and whatever it links to unchanged.
TEST(ClusterSize, TakenProbeNamesAndPlantedLinksAreLeftAlone) {
    enum Planted { RegularFile, LinkToAFile, DanglingLink, Folder };
    for (Planted planted : {RegularFile, LinkToAFile, DanglingLink, Folder}) {
        SCOPED_TRACE(planted);
        ScratchDirectory scratch;
        std::string root = scratch.MakeDirectory("root");
        ScopedDriveTable drives{{{'d', root}}};
        std::string outside = scratch.WriteFile("outside", "keep me");
        std::string first = root + "/~~RL9876.TMP";
        switch (planted) {
        case RegularFile:
            scratch.WriteFile("root/~~RL9876.TMP", "someone's file");
            break;
        case LinkToAFile:
            // Opening this name for writing without exclusive creation would follow the link and
            // change the outside file.
            ASSERT_EQ(::symlink(outside.c_str(), first.c_str()), 0);
            break;
        case DanglingLink:
            // Here a create that follows the link would make a new file at the link's target,
            // which the exists check below would find.
            ASSERT_EQ(::symlink((scratch / "would-be-created").c_str(), first.c_str()), 0);
            break;
        case Folder:
            scratch.MakeDirectory("root/~~RL9876.TMP");
            break;
        }

        FakeDrive drive;
        drive.unnamedProbe = false;
        std::vector<std::string> duringMeasurement;
        drive.onSecondReading = [&] { duringMeasurement = EntriesOf(root); };
        EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), 4096);

        EXPECT_EQ(duringMeasurement, (std::vector<std::string>{"~~RL9876.TMP", "~~RL9877.TMP"}));
        EXPECT_EQ(EntriesOf(root), std::vector<std::string>{"~~RL9876.TMP"});
        EXPECT_EQ(ReadBytes(outside), "keep me");
        EXPECT_FALSE(std::filesystem::exists(scratch / "would-be-created"));
        if (planted == RegularFile) {
            EXPECT_EQ(ReadBytes(first), "someone's file");
        }
        // is_symlink looks at the link itself, so it holds for the dangling one as well.
        if (planted == LinkToAFile || planted == DanglingLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(first));
        }
    }
}

TEST(ProbeFileName, Forms) {
    ScratchDirectory root;
    ScopedDriveTable drives{{{'d', root.Path()}}};
    EXPECT_EQ(ProbeFileName(4), "d:\\~~RL9876.TMP");
    EXPECT_EQ(ProbeFileName(3), "c:\\~~RL9876.TMP");
    std::string saved = std::filesystem::current_path().string();
    // The working directory decides which drive a name without a letter refers to. It belongs to
    // the whole process and is therefore put back at the end.
    ASSERT_EQ(::chdir(root.Path().c_str()), 0);
    // With the names ending in 9876 and 9877 taken, the search has to step twice and arrive at
    // 9878.
    root.WriteFile("~~RL9876.TMP", "");
    root.WriteFile("~~RL9877.TMP", "");
    // No drive: the root of the current drive.
    EXPECT_EQ(ProbeFileName(0), "\\~~RL9878.TMP");
    EXPECT_EQ(ProbeFileName(4), "d:\\~~RL9878.TMP");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

// Each case spoils the measurement in one way and expects the fragment size of 1024. A drop of
// -4096 makes the second reading 50004096, and 6144 lies in the allowed range but is 4096 + 2048,
// so no power of two.
TEST_F(ClusterSizeOnScratchDrive, FailedMeasurementsFallBackToTheFragmentSize) {
    const struct {
        const char* what;
        std::int64_t freeSpace;
        std::int64_t drop;
    } cases[] = {
        {"no free space", 0, 0},
        {"free space that did not drop", 50000000, 0},
        {"free space that rose", 50000000, -4096},
        {"a drop that is no power of two", 50000000, 6144},
        {"a drop below 512", 50000000, 256},
        {"a drop above 1 MiB", 50000000, 2 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        FakeDrive drive;
        drive.freeSpace = c.freeSpace;
        drive.measuredDrop = c.drop;
        EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), 1024) << c.what;
        EXPECT_TRUE(EntriesOf(root.Path()).empty()) << c.what;
    }
    // The edges of the range still count as measured.
    for (std::int64_t drop : {512, 1024 * 1024}) {
        FakeDrive drive;
        drive.measuredDrop = drop;
        // Neither edge equals the fragment size of 1024, so each is accepted after two equal
        // measurements.
        EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), drop);
    }
}

// On a busy drive other writes change the free space during a probe.
TEST_F(ClusterSizeOnScratchDrive, UnitOtherThanTheFragmentSizeNeedsASecondMeasurementThatAgrees) {
    const struct {
        const char* what;
        std::int64_t fragment;
        std::vector<std::int64_t> drops;
        std::int64_t unit;
        // The number of measurements expected, which shows whether a second one was made and not
        // just which unit came out.
        int measurements;
    } cases[] = {
        {"the fragment size, once", 4096, {4096}, 4096, 1},
        {"two more blocks, then the unit", 4096, {8192, 4096}, 4096, 2},
        {"three blocks at once", 4096, {4096 * 3}, 4096, 1},
        {"a larger unit twice", 4096, {8192, 8192}, 8192, 2},
        {"a larger unit, then no power of two", 4096, {8192, 12288}, 4096, 2},
        {"a larger unit, then nothing", 4096, {8192, 0}, 4096, 2},
        {"no fragment size, the same unit twice", -1, {8192, 8192}, 8192, 2},
        {"no fragment size, two units", -1, {8192, 16384}, 4096, 2}, // the estimate
    };
    // With a fragment size of 4096, a first drop of 8192 calls for a second measurement: another
    // 8192 confirms it, while 4096, 12288 or 0 leads to 4096. A first drop of 12288 is no power of
    // two and falls back at once.
    for (const auto& c : cases) {
        FakeDrive drive;
        drive.fragment = c.fragment;
        drive.drops = c.drops;
        EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), c.unit) << c.what;
        // A complete measurement takes two readings, one before and one after the probe is
        // written.
        EXPECT_EQ(drive.freeReadings, 2 * c.measurements) << c.what;
        EXPECT_TRUE(EntriesOf(root.Path()).empty()) << c.what;
    }
}

TEST_F(ClusterSizeOnScratchDrive, WithoutAFragmentSizeTheTotalSizeGivesTheEstimate) {
    FakeDrive drive;
    // No free space rules out a measurement and -1 rules out the fragment size, which leaves the
    // total. 600000000 lies between 536000000 and 1073000000 and gives 16384, a value none of the
    // other defaults could produce.
    drive.freeSpace = 0;
    drive.fragment = -1;
    drive.total = 600000000;
    EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), 16384);
}

// Tests each limit with the value just below it and the limit itself: 132999999 still gives 2048,
// 133000000 gives 4096. Totals of -1 and 0 get the smallest unit, and from 1073000000 on it stays
// at 32768.
TEST(ClusterSize, EstimateTable) {
    const struct {
        std::int64_t total;
        std::int64_t unit;
    } cases[] = {
        {-1, 2048},          {0, 2048},           {132999999, 2048},   {133000000, 4096},
        {266999999, 4096},   {267000000, 8192},   {535999999, 8192},   {536000000, 16384},
        {1072999999, 16384}, {1073000000, 32768}, {2147483648, 32768}, {4000000000000, 32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EstimatedClusterSize(c.total), c.unit) << c.total;
    }
}

TEST_F(ClusterSizeOnScratchDrive, ProbeIsDeletedWhenALaterStepFails) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // The second free-space reading raises.
        FakeDrive raising;
        raising.unnamedProbe = unnamed;
        // The exception comes out of the query while the probe is open. It must not reach the
        // caller, and the probe must still be removed.
        raising.onSecondReading = [] { throw std::runtime_error("drive went away"); };
        EXPECT_EQ(DetermineClusterSize("d:\\", raising.Queries()), 1024);
        EXPECT_TRUE(EntriesOf(root.Path()).empty());
        EXPECT_EQ(OpenUnnamedProbe(root.Path()), std::nullopt);

        // Writing the text fails after the file was created (a file size limit of 4).
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the file size limit raises SIGXFSZ, which by default ends the process; once
        // ignored, the write fails with an error instead.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        // Lowers the soft limit alone, so that an ordinary user can raise it again. The probe text
        // has 10 bytes and cannot fit into 4.
        tiny.rlim_cur = 4;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        FakeDrive failingWrite;
        failingWrite.unnamedProbe = unnamed;
        // The result is kept and checked after the limit is restored, since test output written to
        // a file would run into the same limit.
        std::int64_t unit = DetermineClusterSize("d:\\", failingWrite.Queries());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(unit, 1024);
        EXPECT_EQ(failingWrite.freeReadings, 1) << "no second reading after a failed write";
        EXPECT_TRUE(EntriesOf(root.Path()).empty());
        EXPECT_EQ(OpenUnnamedProbe(root.Path()), std::nullopt);
    }
}

// A signal that ends the program during a measurement leaves no probe behind:
// the unnamed probe has no name to leave, and the named one holds the signal
// off until it is deleted, then lets it end the program as it would have.
TEST_F(ClusterSizeOnScratchDrive, SignalDuringTheMeasurementLeavesNoProbe) {
    // The child is forked, so that it measures in this test's scratch drive.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (bool unnamed : {true, false}) {
        // Each of these signals ends a process by default, and the child resets it to that default
        // in case it inherited another setting.
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            // From the measuring thread itself, and from another one while it waits.
            for (bool fromAnotherThread : {false, true}) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed " : "named ") + strsignal(signal) +
                             (fromAnotherThread ? " from another thread" : ""));
                // The child must die from the signal itself. If it survives the measurement, it
                // waits five seconds for a late signal and then exits with 0, which fails the
                // test.
                EXPECT_EXIT(
                    {
                        std::signal(signal, SIG_DFL);
                        FakeDrive drive;
                        drive.unnamedProbe = unnamed;
                        // A thread from before the measurement, like those of
                        // the window, blocks nothing: a process-wide signal
                        // goes there.
                        std::atomic<bool> send{false};
                        std::thread other;
                        if (fromAnotherThread) {
                            // Started before the measurement, this thread does not inherit a
                            // signal mask set during it, so the kernel can deliver the signal here
                            // while the measuring thread blocks it.
                            other = std::thread([&send, signal] {
                                while (!send) {
                                    std::this_thread::yield();
                                }
                                ::kill(::getpid(), signal);
                                ::pause();
                            });
                        }
                        drive.onSecondReading = [&] {
                            if (fromAnotherThread) {
                                send = true;
                                // Holds the measurement open long enough for the other thread to
                                // send the signal while the probe exists.
                                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                            } else {
                                ::kill(::getpid(), signal);
                            }
                        };
                        DetermineClusterSize("d:\\", drive.Queries());
                        std::this_thread::sleep_for(std::chrono::seconds(5));
                        std::exit(0);
                    },
                    ::testing::KilledBySignal(signal), "");
                EXPECT_TRUE(EntriesOf(root.Path()).empty());
                // Clears what a failed round left behind, so that one failure does not spread to
                // the rounds that follow.
                for (const std::string& name : EntriesOf(root.Path())) {
                    std::filesystem::remove(root / name);
                }
            }
        }
    }
}

TEST(ClusterSize, RootThatCannotBeWrittenFallsBackSilently) {
    ScratchDirectory scratch;
    // A drive whose root folder is gone: the probe cannot be created.
    ScopedDriveTable drives{{{'d', scratch / "gone"}}};
    FakeDrive drive;
    // The fake queries still answer, so the fragment size of 1024 is available although the probe
    // fails.
    EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), 1024);
    // And with the real queries, which cannot answer for it either.
    EXPECT_EQ(DetermineClusterSize("d:\\"), 2048);
    // With neither a measurement nor a fragment size, the estimate for an unknown total is left,
    // which is 2048.
    EXPECT_EQ(DetermineClusterSize("q:\\"), 2048) << "no such drive";
}

// Root writes into every folder; unprivileged_test.sh runs this as an ordinary user.
TEST_F(ClusterSizeOnScratchDrive, RootWithoutWritePermissionFallsBackAsUser) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into every folder";
    }
    // Leaves read and search permission, so the folder can still be listed afterwards while
    // creating a file in it fails.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0555), 0);
    FakeDrive drive; // a measurement would give 4096, the fallback 1024
    EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), 1024);
    EXPECT_TRUE(EntriesOf(root.Path()).empty());
}

TEST_F(ClusterSizeOnScratchDrive, PathWithoutDriveMeansTheCurrentDirectorysDrive) {
    std::string folder = root.MakeDirectory("work");
    std::string saved = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    // None of these has a single letter followed by a colon at its start; in "ab:" the colon comes
    // one place too late.
    for (const char* path : {"", "x", "\\x", "ab:"}) {
        FakeDrive drive;
        EXPECT_EQ(DetermineClusterSize(path, drive.Queries()), 4096) << path;
        ASSERT_FALSE(drive.drivesAsked.empty());
        // The first query is the one for the drive type, so the right drive must be known before
        // anything else is asked.
        EXPECT_EQ(drive.drivesAsked.front(), 4) << path;
    }
    ASSERT_EQ(::chdir(saved.c_str()), 0);
    // The working directory lies below the drive's root, and the probe belongs in the root; just
    // the folder made above may remain there.
    EXPECT_EQ(EntriesOf(root.Path()), std::vector<std::string>{"work"});
}

TEST_F(ClusterSizeOnScratchDrive, RealMeasurement) {
    std::int64_t unit = DetermineClusterSize("d:\\");
    struct statvfs info {};
    ASSERT_EQ(::statvfs(root.Path().c_str(), &info), 0);
    // Another process writing to the same file system may spoil the measurement;
    // then the fragment size is the answer. Either is a plausible unit.
    EXPECT_GE(unit, 512);
    EXPECT_LE(unit, 1024 * 1024);
    // A power of two has a single bit set, so 4096 & 4095 is 0, whereas 6144 & 6143 is 4096. Zero
    // would pass too, but the lower bound above excludes it.
    EXPECT_EQ(unit & (unit - 1), 0) << unit;
    EXPECT_TRUE(EntriesOf(root.Path()).empty());
}

// Exact multiples stay as they are and other sizes go up to the next one: 2049 with a unit of 2048
// becomes 4096. A unit of zero or below leaves the size unchanged. The sizes above 32 bits check
// that the arithmetic is done in 64 bits.
TEST(ClusterSize, RoundUpToCluster) {
    const struct {
        std::int64_t size;
        std::int64_t unit;
        std::int64_t rounded;
    } cases[] = {
        {0, 2048, 0},
        {1, 2048, 2048},
        {2048, 2048, 2048},
        {2049, 2048, 4096},
        {5368709121LL, 4096, 5368713216LL},
        {3000000000LL, 4096, 3000000512LL},
        {100, 0, 100},
        {100, -4096, 100},
        // Within a unit of the largest 64-bit value: that value, not a wrap.
        {9223372036854775807LL, 4096, 9223372036854775807LL},
        {9223372036854775807LL - 4000, 4096, 9223372036854775807LL},
        {9223372036854771712LL, 4096, 9223372036854771712LL},
        {1, 999999999999999999LL, 999999999999999999LL},
        {9223372036854775802LL, 999999999999999999LL, 9223372036854775807LL},
    };
    // Near the top, 9223372036854771712 is itself a multiple of 4096 and stays. For
    // 9223372036854775807 - 4000 the next multiple would be 2 to the power of 63, one more than
    // fits, so the largest value is returned.
    for (const auto& c : cases) {
        EXPECT_EQ(RoundUpToCluster(c.size, c.unit), c.rounded) << c.size << " / " << c.unit;
    }
}

// Run by tests/platform/mounts_test.sh, where "readonly" is a read-only tmpfs.
TEST(ClusterSizeMounts, ReadOnlyRootFallsBackWithoutAMessage) {
    const char* fixture = std::getenv("ROOTLINE_MOUNT_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
    }
    std::string readOnly = std::string(fixture) + "/readonly";
    ScopedDriveTable drives{{{'d', readOnly}}};
    // Uses the real query to make sure that drive d leads to a mounted file system with space
    // before the fake figures take over.
    ASSERT_GT(FreeSpace(4), 0);
    FakeDrive drive; // a measurement would give 4096, the fallback 1024
    EXPECT_EQ(DetermineClusterSize("d:\\", drive.Queries()), 1024);
    // The first reading comes before the probe is created; when creation fails on the read-only
    // mount, there is no second one.
    EXPECT_EQ(drive.freeReadings, 1);
    EXPECT_TRUE(EntriesOf(readOnly).empty());
}

} // namespace
