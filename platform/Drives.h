#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Drive type codes as the drive bar and the allocation unit ask for them.
constexpr int kNoDrive = 0;
constexpr int kRemovableDrive = 2;
constexpr int kFixedDrive = 3;
constexpr int kNetworkDrive = 4;

// A mounted file system that the program shows as a drive letter.
struct DriveInfo {
    char letter = 0; // 'c' to 'z'
    int type = kNoDrive;
    std::string mountPoint;
    std::string fsType;
    std::string source;
    // The mount's number in the mount table; 0 for a drive made up by hand.
    std::uint64_t mountId = 0;
};

// Whether two entries name the same mount: a file system mounted again on the
// same place is another drive.
bool SameDrive(const DriveInfo& a, const DriveInfo& b);

// What the mount table alone cannot tell; asked once per candidate mount.
struct MountChecks {
    // Whether the block device "major:minor" is removable.
    std::function<bool(std::string_view device)> isRemovable;
    // Whether the mount point is a directory (a bind-mounted file is no drive).
    // Unset: every mount point counts as one.
    std::function<bool(const std::string& mountPoint)> isDirectory;

    // The checks against the running system (sysfs and the mount points themselves).
    static MountChecks System();
};

// The drive letters of the machine: c for "/", then d, e, ... for the other
// mounted file systems that hold a user's files, in the byte order of their
// mount points, at most up to z.
class DriveTable {
public:
    DriveTable() = default;
    explicit DriveTable(std::vector<DriveInfo> drives);

    // Builds the table from the text of /proc/self/mountinfo. Lines that do not
    // parse are skipped.
    static DriveTable FromMountInfo(std::string_view text,
                                    const MountChecks& checks = {SysfsRemovable, nullptr});

    // The table after the mount table changed to `text`: a drive of this
    // table that is still mounted keeps its letter, each drive mounted since
    // takes the first free letter from d on (in the byte order of their mount
    // points), and a drive that is gone frees its letter.
    DriveTable Renewed(std::string_view text,
                       const MountChecks& checks = {SysfsRemovable, nullptr}) const;

    // In the order of their letters.
    const std::vector<DriveInfo>& Drives() const { return drives_; }
    // Lower or upper case; nullptr when the letter is no drive.
    const DriveInfo* FindLetter(char letter) const;

    // The table the program uses: read from /proc/self/mountinfo on first use.
    static const DriveTable& Current();
    // Replaces the table the program uses (tests point drives at temporary folders).
    static void SetCurrent(DriveTable table);
    // Reads /proc/self/mountinfo again and renews the table the program uses
    // from it; true when a drive came or went.
    static bool RenewCurrent();

    static bool SysfsRemovable(std::string_view device);

private:
    std::vector<DriveInfo> drives_;
};
