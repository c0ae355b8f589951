#include "platform/TrashCan.h"

#include "platform/MountId.h"
#include "platform/MountInfo.h"
#include "platform/TrashError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// $XDG_DATA_HOME, else ~/.local/share; none without a home folder.
std::optional<std::string> DataHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return data;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return std::nullopt;
    }
    return Joined(home, ".local/share");
}

// The mount that a path that need not exist yet would be made on: that of
// the nearest folder above it that exists.
std::optional<std::uint64_t> MountOfFuture(std::string path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd >= 0) {
            const TOpenDescriptor open(fd);
            return MountedFileOf(fd, path).MountId;
        }
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/") {
            return std::nullopt;
        }
        path = ParentOf(path);
    }
}

// Every missing folder of the absolute path, private to the user.
void MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw ETrashError(WithReason("the trash folder " + folder + " cannot be made", errno));
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

// A folder of the user's own below `parent`, made when missing; never a link.
TOpenDescriptor OwnFolder(int parent, const std::string& parentPath, const char* name) {
    const std::string path = Joined(parentPath, name);
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
        throw ETrashError(WithReason("the trash folder " + path + " cannot be made", errno));
    }
    TOpenDescriptor folder(::openat(parent, name, kFolderFlags));
    if (!folder.IsOpen()) {
        throw ETrashError(WithReason("the trash folder " + path + " cannot be opened", errno));
    }
    const TMountedFile status = MountedFileOf(folder.Get(), path);
    if (!S_ISDIR(status.Mode)) {
        throw ETrashError(path + " is no folder");
    }
    if (status.Owner != ::getuid()) {
        throw ETrashError("the trash folder " + path + " belongs to another user");
    }
    return folder;
}

TTrashCan OpenTrashCan(int trash, std::string path, std::string pathsFrom) {
    TTrashCan can{std::move(path), std::move(pathsFrom), {}, {}};
    can.Files = OwnFolder(trash, can.Path, "files");
    can.Info = OwnFolder(trash, can.Path, "info");
    return can;
}

std::optional<TTrashCan> HomeTrashFor(std::uint64_t mountId) {
    const std::optional<std::string> data = DataHome();
    if (!data) {
        return std::nullopt;
    }
    const std::string path = Joined(*data, "Trash");
    if (MountOfFuture(path) != mountId) {
        return std::nullopt;
    }
    MakeFolders(path);
    TOpenDescriptor trash(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!trash.IsOpen()) {
        throw ETrashError(WithReason("the trash folder " + path + " cannot be opened", errno));
    }
    if (MountedFileOf(trash.Get(), path).MountId != mountId) {
        return std::nullopt;
    }
    return OpenTrashCan(trash.Get(), path, {});
}

std::string MountPointOf(std::uint64_t mountId) {
    std::string mountPoint;
    for (const MountEntry& entry : ParseMountInfo(MountTable())) {
        if (entry.id == mountId) {
            mountPoint = entry.mountPoint;
        }
    }
    if (mountPoint.empty()) {
        throw ETrashError("the top folder of its drive is not in the mount table");
    }
    return mountPoint;
}

TTrashCan TopTrashFor(std::uint64_t mountId) {
    const std::string top = MountPointOf(mountId);
    TOpenDescriptor topFolder(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!topFolder.IsOpen() || MountedFileOf(topFolder.Get(), top).MountId != mountId) {
        throw ETrashError("the top folder of its drive, " + top + ", cannot be reached");
    }
    const std::string uid = std::to_string(::getuid());
    // An administrator's shared .Trash counts only when it is sticky and no link.
    struct stat shared {};
    if (::fstatat(topFolder.Get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
        try {
            TOpenDescriptor sharedFolder(::openat(topFolder.Get(), ".Trash", kFolderFlags));
            const std::string sharedPath = Joined(top, ".Trash");
            if (sharedFolder.IsOpen()) {
                TOpenDescriptor own = OwnFolder(sharedFolder.Get(), sharedPath, uid.c_str());
                return OpenTrashCan(own.Get(), Joined(sharedPath, uid), top);
            }
        } catch (const ETrashError&) {
            // The user's own .Trash-$uid below takes it.
        }
    }
    const std::string name = ".Trash-" + uid;
    TOpenDescriptor own = OwnFolder(topFolder.Get(), top, name.c_str());
    return OpenTrashCan(own.Get(), Joined(top, name), top);
}

} // namespace

TOpenDescriptor::~TOpenDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

TOpenDescriptor& TOpenDescriptor::operator=(TOpenDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string WithReason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

TMountedFile MountedFileOf(int fd, const std::string& shownPath) {
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_NLINK | STATX_MNT_ID,
                &status) != 0) {
        throw ETrashError(WithReason(shownPath + " cannot be looked at", errno));
    }
    const std::uint64_t mount = MountIdOf(fd, status.stx_mask, status.stx_mnt_id);
    if (mount == 0) {
        throw ETrashError("the drive of " + shownPath + " cannot be told");
    }
    return {mount,          ::makedev(status.stx_dev_major, status.stx_dev_minor),
            status.stx_ino, status.stx_mode,
            status.stx_uid, status.stx_nlink};
}

std::string KernelPathOf(int fd, const std::string& shownPath) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlink(link.c_str(), path.data(), path.size());
        if (got < 0) {
            throw ETrashError(WithReason("the place of " + shownPath + " cannot be told", errno));
        }
        if (static_cast<std::size_t>(got) < path.size()) {
            path.resize(static_cast<std::size_t>(got));
            break;
        }
        path.resize(path.size() * 2);
    }
    // Removed meanwhile, or outside this process's root.
    if (path.empty() || path[0] != '/' || path.ends_with(" (deleted)")) {
        throw ETrashError(shownPath + " is no longer there");
    }
    return path;
}

std::string MountTable() {
    const TOpenDescriptor table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (!table.IsOpen()) {
        throw ETrashError(WithReason("the mount table cannot be read", errno));
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(table.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ETrashError(WithReason("the mount table cannot be read", errno));
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

TTrashCan TrashCanFor(std::uint64_t mountId) {
    if (std::optional<TTrashCan> home = HomeTrashFor(mountId)) {
        return std::move(*home);
    }
    return TopTrashFor(mountId);
}
