#include "platform/Drives.h"

#include "platform/MountInfo.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>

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

bool IsFuse(std::string_view fsType) {
    return fsType == "fuse" || fsType.starts_with("fuse.");
}

bool IsNetworkFileSystem(std::string_view fsType) {
    // FUSE file systems report themselves as "fuse.<name>".
    std::string_view name = fsType.starts_with("fuse.") ? fsType.substr(5) : fsType;
    return IsOneOf(fsType, kNetworkFileSystems) || IsOneOf(name, kNetworkFileSystems);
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
    // A network or FUSE mount point is not looked at: a server that is gone
    // would hang the look.
    if (IsNetworkFileSystem(entry.fsType) || IsFuse(entry.fsType)) {
        return true;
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
    std::unordered_map<std::string, std::size_t> lastOnMountPoint;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lastOnMountPoint[entries[i].mountPoint] = i;
    }
    std::vector<MountEntry> visible;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (lastOnMountPoint[entries[i].mountPoint] == i) {
            visible.push_back(std::move(entries[i]));
        }
    }
    return visible;
}

// "/a/b" -> "/a" -> "/"; "/" has no parent.
std::optional<std::string> ParentFolder(const std::string& path) {
    if (path == "/") {
        return std::nullopt;
    }
    std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Drops the bind mounts of a subtree that another listed mount already shows,
// which would otherwise be counted twice. "/" always stays; of two mounts of the
// same subtree the first one stays.
std::vector<const MountEntry*> WithoutRepeats(const std::vector<MountEntry>& mounts) {
    std::map<std::pair<std::string, std::string>, std::size_t> shownBy; // device, root
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        auto [place, added] = shownBy.try_emplace({mounts[i].device, mounts[i].root}, i);
        if (!added && mounts[i].mountPoint == "/") {
            place->second = i;
        }
    }
    std::vector<const MountEntry*> kept;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& entry = mounts[i];
        bool repeats = shownBy[{entry.device, entry.root}] != i;
        for (std::optional<std::string> folder = ParentFolder(entry.root); folder && !repeats;
             folder = ParentFolder(*folder)) {
            repeats = shownBy.count({entry.device, *folder}) != 0;
        }
        if (!repeats || entry.mountPoint == "/") {
            kept.push_back(&entry);
        }
    }
    return kept;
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
    for (const MountEntry* entry : WithoutRepeats(candidates)) {
        if (entry->mountPoint == "/") {
            root = MakeDrive(*entry, 'c', checks);
        } else {
            others.push_back(entry);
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
