#include "platform/Drives.h"

#include "platform/MountInfo.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr std::array<std::string_view, 22> kPseudoFileSystems = {
    "proc",       "sysfs",    "devtmpfs", "devpts", "cgroup",      "cgroup2",
    "securityfs", "debugfs",  "tracefs",  "bpf",    "pstore",      "mqueue",
    "hugetlbfs",  "configfs", "fusectl",  "autofs", "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs",     "squashfs", "overlay"};

constexpr std::array<std::string_view, 10> kNetworkFileSystems = {
    "nfs", "nfs4", "cifs", "smb3", "sshfs", "fuse.sshfs", "9p", "ceph", "glusterfs", "davfs"};

template <std::size_t N>
bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsNetworkFileSystem(std::string_view fsType) {
    // FUSE file systems report themselves as "fuse.<name>".
    constexpr std::string_view kFuse = "fuse.";
    if (fsType.starts_with(kFuse)) {
        return IsOneOf(fsType.substr(kFuse.size()), kNetworkFileSystems) ||
               IsOneOf(fsType, kNetworkFileSystems);
    }
    return IsOneOf(fsType, kNetworkFileSystems);
}

// Whether `path` is `folder` or lies below it, comparing whole components.
bool IsWithin(std::string_view path, std::string_view folder) {
    if (folder == "/") {
        return !path.empty() && path[0] == '/';
    }
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsSystemMountPoint(std::string_view mountPoint) {
    if (IsWithin(mountPoint, "/run")) {
        return !IsWithin(mountPoint, "/run/media");
    }
    return IsWithin(mountPoint, "/proc") || IsWithin(mountPoint, "/sys") ||
           IsWithin(mountPoint, "/dev");
}

bool IsWanted(const MountEntry& entry, const MountChecks& checks) {
    if (entry.mountPoint == "/") {
        return true;
    }
    if (IsOneOf(entry.fsType, kPseudoFileSystems) || IsSystemMountPoint(entry.mountPoint)) {
        return false;
    }
    return !checks.isDirectory || checks.isDirectory(entry.mountPoint);
}

int DriveTypeOf(const MountEntry& entry, const MountChecks& checks) {
    if (IsNetworkFileSystem(entry.fsType)) {
        return kNetworkDrive;
    }
    if (IsWithin(entry.mountPoint, "/media") || IsWithin(entry.mountPoint, "/run/media") ||
        (checks.isRemovable && checks.isRemovable(entry.device))) {
        return kRemovableDrive;
    }
    return kFixedDrive;
}

// Only the last mount on a mount point can be seen; the ones below it are hidden.
std::vector<MountEntry> VisibleMounts(std::vector<MountEntry> entries) {
    std::vector<MountEntry> visible;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool hidden =
            std::any_of(entries.begin() + i + 1, entries.end(), [&](const MountEntry& later) {
                return later.mountPoint == entries[i].mountPoint;
            });
        if (!hidden) {
            visible.push_back(std::move(entries[i]));
        }
    }
    return visible;
}

// A bind mount of a subtree that another listed mount already shows would be
// counted twice. "/" always stays; between equal subtrees the first one stays.
bool RepeatsAnother(const std::vector<MountEntry>& mounts, std::size_t index) {
    const MountEntry& entry = mounts[index];
    if (entry.mountPoint == "/") {
        return false;
    }
    for (std::size_t other = 0; other < mounts.size(); ++other) {
        const MountEntry& candidate = mounts[other];
        if (other == index || candidate.device != entry.device ||
            !IsWithin(entry.root, candidate.root)) {
            continue;
        }
        bool sameSubtree = candidate.root == entry.root;
        if (!sameSubtree || candidate.mountPoint == "/" || other < index) {
            return true;
        }
    }
    return false;
}

DriveInfo MakeDrive(const MountEntry& entry, char letter, const MountChecks& checks) {
    return DriveInfo{letter, DriveTypeOf(entry, checks), entry.mountPoint, entry.fsType,
                     entry.source};
}

std::string ReadWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DriveTable& Storage() {
    static DriveTable table = [] {
        DriveTable read =
            DriveTable::FromMountInfo(ReadWholeFile("/proc/self/mountinfo"), MountChecks::System());
        if (read.FindLetter('c') == nullptr) {
            // Without a readable mount table "/" is still there.
            std::vector<DriveInfo> drives = read.Drives();
            drives.insert(drives.begin(), DriveInfo{'c', kFixedDrive, "/", "", ""});
            return DriveTable(std::move(drives));
        }
        return read;
    }();
    return table;
}

} // namespace

MountChecks MountChecks::System() {
    return MountChecks{DriveTable::SysfsRemovable, [](const std::string& mountPoint) {
                           struct stat info {};
                           return ::stat(mountPoint.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                       }};
}

DriveTable::DriveTable(std::vector<DriveInfo> drives) : drives_(std::move(drives)) {}

DriveTable DriveTable::FromMountInfo(std::string_view text, const MountChecks& checks) {
    std::vector<MountEntry> parsed;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (std::optional<MountEntry> entry = ParseMountInfoLine(line)) {
            parsed.push_back(std::move(*entry));
        }
    }
    std::vector<MountEntry> candidates;
    for (MountEntry& entry : VisibleMounts(std::move(parsed))) {
        if (IsWanted(entry, checks)) {
            candidates.push_back(std::move(entry));
        }
    }

    std::optional<DriveInfo> root;
    std::vector<const MountEntry*> others;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].mountPoint == "/") {
            root = MakeDrive(candidates[i], 'c', checks);
        } else if (!RepeatsAnother(candidates, i)) {
            others.push_back(&candidates[i]);
        }
    }
    std::sort(others.begin(), others.end(), [](const MountEntry* a, const MountEntry* b) {
        return a->mountPoint < b->mountPoint;
    });

    std::vector<DriveInfo> drives;
    if (root) {
        drives.push_back(*root);
    }
    char letter = 'd';
    for (const MountEntry* entry : others) {
        if (letter > 'z') {
            break;
        }
        drives.push_back(MakeDrive(*entry, letter++, checks));
    }
    return DriveTable(std::move(drives));
}

const DriveInfo* DriveTable::FindLetter(char letter) const {
    if (letter >= 'A' && letter <= 'Z') {
        letter = static_cast<char>(letter - 'A' + 'a');
    }
    for (const DriveInfo& drive : drives_) {
        if (drive.letter == letter) {
            return &drive;
        }
    }
    return nullptr;
}

const DriveTable& DriveTable::Current() {
    return Storage();
}

void DriveTable::SetCurrent(DriveTable table) {
    Storage() = std::move(table);
}

bool DriveTable::SysfsRemovable(std::string_view device) {
    if (device.empty() || device.starts_with("0:")) {
        return false; // no block device behind it
    }
    std::string base = "/sys/dev/block/" + std::string(device);
    // A partition has no flag of its own; the whole disk above it has.
    for (const char* flag : {"/removable", "/../removable"}) {
        std::ifstream in(base + flag);
        char value = 0;
        if (in.get(value)) {
            return value == '1';
        }
    }
    return false;
}
