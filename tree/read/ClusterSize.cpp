#include "tree/read/ClusterSize.h"

#include "platform/DirectorySearch.h"
#include "platform/DriveSpace.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/ProbeFile.h"
#include "tree/SizeSum.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::int64_t kFloppyClusterSize = 512;
constexpr std::int64_t kRemovableClusterSize = 8192;
constexpr std::int64_t kSmallestMeasuredUnit = 512;
constexpr std::int64_t kLargestMeasuredUnit = 1024 * 1024;

char LowerCaseLetter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsPowerOfTwo(std::int64_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

bool IsPlausibleUnit(std::int64_t unit) {
    return IsPowerOfTwo(unit) && unit >= kSmallestMeasuredUnit && unit <= kLargestMeasuredUnit;
}

// The root of `drive` (1 = a; 0 = the current drive) in the program's form.
std::string DriveRootName(int drive) {
    return drive == 0 ? std::string("\\") : std::string{static_cast<char>(96 + drive), ':', '\\'};
}

// Writes a probe into the drive's root and takes the drop of the free space
// while the probe is there; nullopt when any step fails.
std::optional<std::int64_t> MeasureClusterSize(int drive, const TDriveQueries& queries) {
    try {
        std::int64_t freeBefore = queries.FreeSpace(drive);
        if (freeBefore == 0) {
            return std::nullopt;
        }
        TProbeFile probe(
            DriveRootName(drive), [drive] { return ProbeFileName(drive); }, queries.UnnamedProbe);
        if (!probe.Write("Hi there\r\n")) {
            return std::nullopt;
        }
        std::int64_t unit = freeBefore - queries.FreeSpace(drive);
        if (!IsPlausibleUnit(unit)) {
            return std::nullopt;
        }
        return unit;
    } catch (...) {
        return std::nullopt;
    }
}

std::int64_t FragmentSizeOf(int drive, const TDriveQueries& queries) {
    try {
        return queries.FragmentSize(drive);
    } catch (...) {
        return -1;
    }
}

// Other writes on a busy drive move its free space during a probe; a unit that
// is not the file system's own fragment size is believed only when a second
// measurement gives it again.
std::optional<std::int64_t> ConfirmedClusterSize(int drive, const TDriveQueries& queries) {
    std::optional<std::int64_t> first = MeasureClusterSize(drive, queries);
    if (!first || *first == FragmentSizeOf(drive, queries)) {
        return first;
    }
    if (MeasureClusterSize(drive, queries) != first) {
        return std::nullopt;
    }
    return first;
}

std::int64_t UnmeasuredClusterSize(int drive, const TDriveQueries& queries) {
    std::int64_t fragment = FragmentSizeOf(drive, queries);
    if (fragment > 0) {
        return fragment;
    }
    try {
        return EstimatedClusterSize(queries.TotalSize(drive));
    } catch (...) {
        return EstimatedClusterSize(-1);
    }
}

} // namespace

TDriveQueries TDriveQueries::System() {
    return TDriveQueries{::DriveType, ::FreeSpace, ::TotalSize, ::FragmentSize};
}

std::int64_t DetermineClusterSize(const std::string& programPath) {
    return DetermineClusterSize(programPath, TDriveQueries::System());
}

std::int64_t DetermineClusterSize(const std::string& programPath, const TDriveQueries& queries) {
    std::string path = programPath;
    if (path.size() < 2 || path[1] != ':') {
        path = CurrentDirectory();
    }
    int d = static_cast<unsigned char>(LowerCaseLetter(path[0])) - 'a';
    if (d <= 1) {
        return kFloppyClusterSize;
    }
    try {
        if (queries.DriveType(d) == kRemovableDrive) {
            return kRemovableClusterSize;
        }
    } catch (...) {
        // Unknown type: measure it like a fixed drive.
    }
    int drive = d + 1;
    if (std::optional<std::int64_t> unit = ConfirmedClusterSize(drive, queries)) {
        return *unit;
    }
    return UnmeasuredClusterSize(drive, queries);
}

std::string ProbeFileName(int drive) {
    std::string prefix;
    if (drive != 0) {
        prefix = {static_cast<char>(96 + drive), ':'};
    }
    prefix += "\\~~RL";
    for (long long number = 9876;; ++number) {
        std::string candidate = prefix + std::to_string(number) + ".TMP";
        // Any entry of the name, a folder or a link included, keeps the name taken.
        if (!FileExists(candidate, faDirectory)) {
            return candidate;
        }
    }
}

std::int64_t EstimatedClusterSize(std::int64_t totalSize) {
    if (totalSize < 133000000) {
        return 2048;
    }
    if (totalSize < 267000000) {
        return 4096;
    }
    if (totalSize < 536000000) {
        return 8192;
    }
    if (totalSize < 1073000000) {
        return 16384;
    }
    return 32768;
}

std::int64_t RoundUpToCluster(std::int64_t size, std::int64_t clusterSize) {
    if (clusterSize <= 0) {
        return size;
    }
    const std::int64_t remainder = size % clusterSize;
    return remainder == 0 ? size : SaturatingSum(size, clusterSize - remainder);
}

std::int64_t AllocatedSize(std::int64_t size, std::int64_t blocks, std::int64_t clusterSize) {
    constexpr std::int64_t kBlockBytes = 512;
    const std::int64_t occupied =
        blocks < size / kBlockBytes + 1 ? std::min(size, blocks * kBlockBytes) : size;
    return RoundUpToCluster(occupied, clusterSize);
}
