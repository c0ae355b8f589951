#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The drive queries the allocation unit needs, replaceable in tests. Drive
// types number drives from 0 (0 = a), the others from 1 (1 = a).
struct TDriveQueries {
    std::function<int(int drive)> DriveType;
    std::function<std::int64_t(int drive)> FreeSpace;
    std::function<std::int64_t(int drive)> TotalSize;
    std::function<std::int64_t(int drive)> FragmentSize;
    // Whether the probe may be an unnamed file; without, it is always the
    // named one that file systems without unnamed files get.
    bool UnnamedProbe = true;

    // The queries of the running system.
    static TDriveQueries System();
};

// The allocation unit of the drive of `programPath` ("c:\" or any path on it; a
// path without a drive part means the drive of the current directory). Floppy
// drives a and b get 512 and removable drives 8192 without being touched. Other
// drives are measured: a small probe file is written to the drive's root (an
// unnamed one where the file system allows, else ProbeFileName) and the drop of
// the free space while it is there is the unit; a unit other than the file system's
// fragment size counts only when a second measurement agrees. A measurement that
// fails, or gives a unit that is no power of two from 512 bytes to 1 MiB, or two
// that disagree, fall back to the fragment size, and when that is unknown too, to
// an estimate from the drive's size. Never raises and never shows a message.
std::int64_t DetermineClusterSize(const std::string& programPath);
std::int64_t DetermineClusterSize(const std::string& programPath, const TDriveQueries& queries);

// A probe file name in the root of `drive` (1 = a; 0 = the current drive) that
// no entry has yet: "c:\~~RL9876.TMP", else 9877 and so on.
std::string ProbeFileName(int drive);

// The estimate from a drive's total size (-1 when unknown gives 2048).
std::int64_t EstimatedClusterSize(std::int64_t totalSize);

// `size` rounded up to a whole number of units; a unit of 0 or less leaves the
// size as it is. A size within a unit of the largest 64-bit value becomes
// that value.
std::int64_t RoundUpToCluster(std::int64_t size, std::int64_t clusterSize);

// What a file of `size` bytes and `blocks` of 512 bytes (as lstat counts
// them) occupies: its length, or its blocks when they hold less (a sparse or
// compressed file), rounded up to whole units.
std::int64_t AllocatedSize(std::int64_t size, std::int64_t blocks, std::int64_t clusterSize);
