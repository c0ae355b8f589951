// Any drive table of up to six mount points and any path. A Linux path
// without a backslash that some drive holds turns into a program path on the
// drive with the longest mount point that holds it, and back into a path of
// the same file; a program path on a known drive turns into a path below that
// drive's mount point. Neither ever cuts a name.

#include "fuzz/Require.h"
#include "platform/Drives.h"
#include "platform/Paths.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Empty components and a trailing slash name the same file.
std::string Plain(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c != '/' || out.empty() || out.back() != '/') {
            out += c;
        }
    }
    if (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

// A mount point as the mount table gives it: absolute, no empty component,
// no trailing slash.
std::string MountPoint(FuzzedDataProvider& input) {
    std::string point = Plain("/" + input.ConsumeRandomLengthString(24));
    return point;
}

bool Holds(const std::string& mountPoint, const std::string& path) {
    return mountPoint == "/" || path == mountPoint ||
           (path.starts_with(mountPoint) && path[mountPoint.size()] == '/');
}

void CheckLinuxPath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos) {
        return;
    }
    const DriveInfo* best = nullptr;
    for (const DriveInfo& drive : DriveTable::Current().Drives()) {
        if (Holds(drive.mountPoint, path) &&
            (best == nullptr || drive.mountPoint.size() > best->mountPoint.size())) {
            best = &drive;
        }
    }
    const std::optional<std::string> program = LinuxPathToProgram(path);
    Require(program.has_value() == (best != nullptr), "a program path when a drive holds it");
    if (!program) {
        return;
    }
    Require(program->size() >= 3 && (*program)[0] == best->letter && (*program)[1] == ':' &&
                (*program)[2] == '\\',
            "the drive with the longest mount point that holds the path");
    const std::optional<std::string> back = ProgramPathToLinux(*program);
    Require(back && Plain(*back) == Plain(path), "back to a path of the same file");
}

void CheckProgramPath(const std::string& path) {
    const std::optional<std::string> linuxPath = ProgramPathToLinux(path);
    const bool drivePart = path.size() >= 2 && path[1] == ':';
    const DriveInfo* drive = drivePart ? DriveTable::Current().FindLetter(path[0]) : nullptr;
    Require(linuxPath.has_value() == (drive != nullptr), "a Linux path exactly for a known drive");
    if (!linuxPath) {
        return;
    }
    Require(Holds(drive->mountPoint, Plain(*linuxPath)), "below the drive's mount point");
    Require(linuxPath->find('\\', drive->mountPoint.size()) == std::string::npos,
            "no backslash left below the mount point");
    Require(linuxPath->size() + 2 >= path.size(), "no name cut");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<DriveInfo> drives{{'c', kFixedDrive, "/", "ext4", "/dev/root"}};
    const int count = input.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < count; ++i) {
        drives.push_back({static_cast<char>('d' + i), kFixedDrive, MountPoint(input), "ext4", ""});
    }
    DriveTable::SetCurrent(DriveTable(std::move(drives)));

    const std::string path = input.ConsumeRemainingBytesAsString();
    CheckLinuxPath(path);
    CheckProgramPath(path);
    return 0;
}
