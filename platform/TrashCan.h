#pragma once

#include <cstdint>
#include <string>
#include <utility>

// An open descriptor that its owner closes.
class TOpenDescriptor {
public:
    TOpenDescriptor() = default;
    explicit TOpenDescriptor(int fd) : fd_(fd) {}
    ~TOpenDescriptor();
    TOpenDescriptor(TOpenDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TOpenDescriptor& operator=(TOpenDescriptor&& other) noexcept;
    TOpenDescriptor(const TOpenDescriptor&) = delete;
    TOpenDescriptor& operator=(const TOpenDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The freedesktop trash that takes what lies on one mount, with its files/
// and info/ folders open (made when missing, private to the user).
struct TTrashCan {
    // The trash folder itself (".../Trash", "/media/stick/.Trash-1000").
    std::string Path;
    // Where the trash keeps original paths from: empty for the home trash,
    // which keeps them whole; the drive's top folder for a trash there.
    std::string PathsFrom;
    TOpenDescriptor Files;
    TOpenDescriptor Info;
};

// The trash for a folder on the mount `mountId`: the home trash
// ($XDG_DATA_HOME/Trash) when it lies on that mount, else the trash at the top
// of the drive, $topdir/.Trash/$uid when .Trash is a sticky folder and no
// link, else $topdir/.Trash-$uid. Nothing is ever copied to another drive.
// Throws ETrashError with the reason.
TTrashCan TrashCanFor(std::uint64_t mountId);

// The mount of an open file and its device and inode; throws ETrashError.
struct TMountedFile {
    std::uint64_t MountId = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    unsigned Mode = 0;
    unsigned Owner = 0;
    std::uint64_t Links = 1;
};
TMountedFile MountedFileOf(int fd, const std::string& shownPath);

// The kernel's path of an open file; throws ETrashError.
std::string KernelPathOf(int fd, const std::string& shownPath);

// The text of /proc/self/mountinfo; throws ETrashError.
std::string MountTable();

// The path of `name` in `folder` ("/" + "a" -> "/a", "/d" + "a" -> "/d/a").
std::string Joined(const std::string& folder, const std::string& name);

// "<what>: <the system's reason>" for the error number.
std::string WithReason(const std::string& what, int error);
