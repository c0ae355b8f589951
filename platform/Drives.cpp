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

DriveInfo MakeDrive(const MountEntry& entry, const MountChecks& checks) {
    return DriveInfo{
        0, DriveTypeOf(entry, checks), entry.mountPoint, entry.fsType, entry.source, entry.id};
}

// The drives of a mount table, still without letters: "/" first when it is
// there, then the others in the byte order of their mount points.
std::vector<DriveInfo> MountedDrives(std::string_view text, const MountChecks& checks) {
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
    std::vector<const MountEntry*> kept = WithoutRepeats(candidates);
    // "/" is the least path of all.
    std::sort(kept.begin(), kept.end(), [](const MountEntry* a, const MountEntry* b) {
        return a->mountPoint < b->mountPoint;
    });
    std::vector<DriveInfo> drives;
    for (const MountEntry* entry : kept) {
        drives.push_back(MakeDrive(*entry, checks));
    }
    return drives;
}

// Gives each drive without a letter the first one free from d on, in their
// order; those left over when z is taken are dropped. Sorted by letter.
std::vector<DriveInfo> WithFreeLetters(std::vector<DriveInfo> drives) {
    std::array<bool, 26> taken{};
    for (const DriveInfo& drive : drives) {
        if (drive.letter != 0) {
            taken[static_cast<std::size_t>(drive.letter - 'a')] = true;
        }
    }
    std::size_t next = 'd' - 'a';
    std::vector<DriveInfo> lettered;
    for (DriveInfo& drive : drives) {
        if (drive.letter == 0) {
            while (next < taken.size() && taken[next]) {
                ++next;
            }
            if (next == taken.size()) {
                continue;
            }
            taken[next] = true;
            drive.letter = static_cast<char>('a' + next);
        }
        lettered.push_back(std::move(drive));
    }
    std::sort(lettered.begin(), lettered.end(),
              [](const DriveInfo& a, const DriveInfo& b) { return a.letter < b.letter; });
    return lettered;
}

// Without a readable mount table "/" is still there, as c.
DriveTable WithRootOnC(DriveTable table) {
    if (table.FindLetter('c') != nullptr) {
        return table;
    }
    std::vector<DriveInfo> drives = table.Drives();
    drives.push_back(DriveInfo{'c', kFixedDrive, "/", "", ""});
    std::sort(drives.begin(), drives.end(),
              [](const DriveInfo& a, const DriveInfo& b) { return a.letter < b.letter; });
    return DriveTable(std::move(drives));
}

bool SameDrives(const DriveTable& a, const DriveTable& b) {
    return std::equal(a.Drives().begin(), a.Drives().end(), b.Drives().begin(), b.Drives().end(),
                      [](const DriveInfo& x, const DriveInfo& y) {
                          return x.letter == y.letter && SameDrive(x, y);
                      });
}

std::string ReadWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DriveTable& Storage() {
    static DriveTable table = WithRootOnC(
        DriveTable::FromMountInfo(ReadWholeFile("/proc/self/mountinfo"), MountChecks::System()));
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
    std::vector<DriveInfo> drives = MountedDrives(text, checks);
    if (!drives.empty() && drives.front().mountPoint == "/") {
        drives.front().letter = 'c';
    }
    return DriveTable(WithFreeLetters(std::move(drives)));
}

DriveTable DriveTable::Renewed(std::string_view text, const MountChecks& checks) const {
    std::vector<DriveInfo> drives = MountedDrives(text, checks);
    for (DriveInfo& drive : drives) {
        if (drive.mountPoint == "/") {
            drive.letter = 'c';
            continue;
        }
        const auto before = std::find_if(drives_.begin(), drives_.end(),
                                         [&](const DriveInfo& d) { return SameDrive(d, drive); });
        if (before != drives_.end()) {
            drive.letter = before->letter;
        }
    }
    return DriveTable(WithFreeLetters(std::move(drives)));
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

bool DriveTable::RenewCurrent() {
    DriveTable renewed = WithRootOnC(
        Storage().Renewed(ReadWholeFile("/proc/self/mountinfo"), MountChecks::System()));
    const bool changed = !SameDrives(renewed, Storage());
    Storage() = std::move(renewed);
    return changed;
}

bool SameDrive(const DriveInfo& a, const DriveInfo& b) {
    return a.mountPoint == b.mountPoint && a.mountId == b.mountId && a.fsType == b.fsType &&
           a.source == b.source;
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
