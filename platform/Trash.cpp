#include "platform/Trash.h"

#include "platform/MountInfo.h"
#include "platform/TrashCan.h"
#include "platform/TrashError.h"
#include "platform/TrashInfo.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A file's last name: a symbolic link there is opened as the link itself.
constexpr int kFileFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// Names tried in the trash: the folder's own, ".2" to ".8", then random ones.
constexpr int kNumberedNames = 8;
constexpr int kNamesTried = kNumberedNames + 24;

// A file, when what is moved is one; none for a folder.
using TFileWanted = std::optional<TFileFound>;

// The folder or file, open without following a link, and the folder above it.
struct TReached {
    TOpenDescriptor Parent;
    TOpenDescriptor Entry;
    TMountedFile Status;
};

// Why `path` cannot be opened as a folder below an open one.
std::string WhyNotReached(int parent, const std::string& name, const std::string& path, int error) {
    struct stat status {};
    if (error == ENOENT) {
        return path + " is no longer there";
    }
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) {
            return path + " is now a symbolic link";
        }
        if (!S_ISDIR(status.st_mode)) {
            return path + " is no longer a folder";
        }
    }
    return WithReason(path + " cannot be reached", error);
}

// A name that the read found a file at must still name that file, not
// whatever was put there since.
void RefuseAnotherFile(const TMountedFile& status, TFileFound found, const std::string& path) {
    if (status.Device == found.Device && status.Inode == found.Inode) {
        return;
    }
    if (S_ISLNK(status.Mode)) {
        throw ETrashError(path + " is now a symbolic link");
    }
    if (S_ISDIR(status.Mode)) {
        throw ETrashError(path + " is now a folder");
    }
    throw ETrashError(path + " is now another file than the one that was read");
}

// The folder, or the file when one is wanted, at `name` below an open
// folder, on the mount `mount`.
TOpenDescriptor OpenBelow(int folder, const std::string& name, const std::string& path,
                          const TFileWanted& file, std::uint64_t mount, TMountedFile& status) {
    TOpenDescriptor next(::openat(folder, name.c_str(), file ? kFileFlags : kFolderFlags));
    if (!next.IsOpen()) {
        throw ETrashError(WhyNotReached(folder, name, path, errno));
    }
    status = MountedFileOf(next.Get(), path);
    if (!file && !S_ISDIR(status.Mode)) {
        throw ETrashError(path + " is now a symbolic link");
    }
    if (status.MountId != mount) {
        throw ETrashError(path + " is now a mount point of another file system");
    }
    if (file) {
        RefuseAnotherFile(status, *file, path);
    }
    return next;
}

TReached Reach(const std::string& topPath, const std::vector<std::string>& names,
               const TFileWanted& file) {
    // The top itself is what the user chose to read: a link there is followed.
    TOpenDescriptor folder(::open(topPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        throw ETrashError(errno == ENOENT ? topPath + " is no longer there"
                                          : WithReason(topPath + " cannot be reached", errno));
    }
    const std::uint64_t mount = MountedFileOf(folder.Get(), topPath).MountId;
    std::string path = topPath;
    TReached reached;
    for (std::size_t i = 0; i < names.size(); ++i) {
        path = Joined(path, names[i]);
        const TFileWanted wanted = i + 1 == names.size() ? file : std::nullopt;
        TOpenDescriptor next =
            OpenBelow(folder.Get(), names[i], path, wanted, mount, reached.Status);
        reached.Parent = std::move(folder);
        folder = std::move(next);
    }
    reached.Entry = std::move(folder);
    return reached;
}

// A file system mounted anywhere below the folder would go to the trash with
// it, and emptying the trash would delete its files.
void RefuseMountsBelow(const std::string& kernelPath, const std::string& shownPath) {
    const std::string below = kernelPath == "/" ? kernelPath : kernelPath + "/";
    for (const MountEntry& entry : ParseMountInfo(MountTable())) {
        if (entry.mountPoint.size() > below.size() && entry.mountPoint.starts_with(below)) {
            throw ETrashError(Joined(shownPath, entry.mountPoint.substr(below.size())) +
                              " is a mount point; unmount it first");
        }
    }
}

// The path the trash keeps: whole in the home trash, from the drive's top
// folder in a trash there.
std::string OriginalPath(const std::string& kernelPath, const TTrashCan& can) {
    if (can.PathsFrom.empty()) {
        return kernelPath;
    }
    const std::string from = can.PathsFrom == "/" ? "/" : can.PathsFrom + "/";
    if (!kernelPath.starts_with(from)) {
        throw ETrashError("it does not lie below the top folder of its drive, " + can.PathsFrom);
    }
    return kernelPath.substr(from.size());
}

std::string NameSuffix(int attempt) {
    if (attempt == 0) {
        return {};
    }
    unsigned number = static_cast<unsigned>(attempt + 1);
    if (attempt >= kNumberedNames &&
        ::getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number)) {
        number ^= static_cast<unsigned>(std::time(nullptr));
    }
    char text[16];
    std::snprintf(text, sizeof text, attempt < kNumberedNames ? ".%u" : ".%08x", number);
    return text;
}

bool WriteWhole(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return ::fsync(fd) == 0;
}

// Creates info/NAME.trashinfo, never over an entry that is there, written
// whole and on the disk. False when the name is taken.
bool WriteInfo(const TTrashCan& can, const std::string& infoName, const std::string& text) {
    const int fd = ::openat(can.Info.Get(), infoName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        return false;
    }
    if (fd < 0) {
        throw ETrashError(WithReason("its entry cannot be made in " + can.Path + "/info", errno));
    }
    const bool written = WriteWhole(fd, text);
    int error = errno;
    if (::close(fd) != 0 && written) {
        error = errno;
    } else if (written) {
        return true;
    }
    ::unlinkat(can.Info.Get(), infoName.c_str(), 0);
    throw ETrashError(WithReason("its entry cannot be written in " + can.Path + "/info", error));
}

int RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    // A file system without the flag: look first.
    struct stat taken {};
    if (::fstatat(toFolder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

std::string WhyNotMoved(int error, const TTrashCan& can) {
    if (error == EXDEV) {
        return "the trash " + can.Path + " is on another drive, and nothing is copied there";
    }
    return WithReason("it cannot be moved into " + can.Path + "/files", error);
}

// The entry that landed in files/ is what was reached, not
// something put in its place between the look and the move.
void CheckMoved(const TReached& reached, const TTrashCan& can, const std::string& entry,
                const std::string& name, const std::string& infoName) {
    struct stat moved {};
    if (::fstatat(can.Files.Get(), entry.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
        moved.st_ino == reached.Status.Inode && moved.st_dev == reached.Status.Device) {
        return;
    }
    if (RenameNoReplace(can.Files.Get(), entry, reached.Parent.Get(), name) == 0) {
        ::unlinkat(can.Info.Get(), infoName.c_str(), 0);
        throw ETrashError(
            "it was replaced by something else while it was moved; that was put back");
    }
    throw ETrashError("it was replaced by something else while it was moved, which is now in " +
                      can.Path + "/files/" + entry);
}

// The folder or file as the move takes it, with its kernel path, once nothing
// rules it out.
TReached Movable(const std::string& topPath, const std::vector<std::string>& names,
                 const TFileWanted& file, const std::string& shownPath, std::string& kernelPath) {
    if (names.empty()) {
        throw ETrashError("the top folder of a read is not moved");
    }
    TReached reached = Reach(topPath, names, file);
    kernelPath = KernelPathOf(reached.Entry.Get(), shownPath);
    if (!file) {
        RefuseMountsBelow(kernelPath, shownPath);
    }
    return reached;
}

TTrashEntry Move(const std::string& topPath, const std::vector<std::string>& names,
                 const TFileWanted& file, const std::string& shownPath) {
    std::string kernelPath;
    const TReached reached = Movable(topPath, names, file, shownPath, kernelPath);
    const TTrashCan can = TrashCanFor(reached.Status.MountId);
    const std::string text = TrashInfoText(OriginalPath(kernelPath, can), std::time(nullptr));
    const std::string& name = names.back();
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        const std::string entry = TrashEntryName(name, NameSuffix(attempt));
        const std::string infoName = entry + ".trashinfo";
        if (!WriteInfo(can, infoName, text)) {
            continue;
        }
        const int error = RenameNoReplace(reached.Parent.Get(), name, can.Files.Get(), entry);
        if (error == 0) {
            CheckMoved(reached, can, entry, name, infoName);
            return {can.Path, entry, reached.Status.Links};
        }
        ::unlinkat(can.Info.Get(), infoName.c_str(), 0);
        if (error != EEXIST) {
            throw ETrashError(WhyNotMoved(error, can));
        }
    }
    throw ETrashError("the trash " + can.Path + " holds too many entries of that name");
}

std::string ShownPath(const std::string& topPath, const std::vector<std::string>& names) {
    std::string shownPath = topPath;
    for (const std::string& name : names) {
        shownPath = Joined(shownPath, name);
    }
    return shownPath;
}

[[noreturn]] void Refuse(const TFileWanted& file, const std::string& shownPath,
                         const ETrashError& error) {
    throw ETrashError((file ? "The file " : "The folder ") + shownPath +
                      " could not be moved to the trash: " + error.what() + ".");
}

TMountedFile Check(const std::string& topPath, const std::vector<std::string>& names,
                   const TFileWanted& file) {
    const std::string shownPath = ShownPath(topPath, names);
    try {
        std::string kernelPath;
        return Movable(topPath, names, file, shownPath, kernelPath).Status;
    } catch (const ETrashError& error) {
        Refuse(file, shownPath, error);
    }
}

TTrashEntry MoveToTrash(const std::string& topPath, const std::vector<std::string>& names,
                        const TFileWanted& file) {
    const std::string shownPath = ShownPath(topPath, names);
    try {
        return Move(topPath, names, file, shownPath);
    } catch (const ETrashError& error) {
        Refuse(file, shownPath, error);
    }
}

} // namespace

void CheckFolderForTrash(const std::string& topPath, const std::vector<std::string>& names) {
    Check(topPath, names, std::nullopt);
}

TTrashEntry MoveFolderToTrash(const std::string& topPath, const std::vector<std::string>& names) {
    return MoveToTrash(topPath, names, std::nullopt);
}

std::uint64_t CheckFileForTrash(const std::string& topPath, const std::vector<std::string>& names,
                                TFileFound found) {
    return Check(topPath, names, found).Links;
}

TTrashEntry MoveFileToTrash(const std::string& topPath, const std::vector<std::string>& names,
                            TFileFound found) {
    return MoveToTrash(topPath, names, found);
}
