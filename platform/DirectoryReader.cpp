#include "platform/DirectoryReader.h"

#include "platform/MountId.h"
#include "platform/OpenFileLimit.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The record getdents64 fills in; glibc declares no type for it.
struct TLinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// A directory this size holds some thousands of entries: ext4 and xfs give
// the bytes of its blocks, tmpfs and btrfs a few bytes an entry.
constexpr off_t kLargeDirectoryBytes = 64 * 1024;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// A lack of descriptors or memory is no fault of the directory, and an entry
// that is gone or was replaced since it was listed is a change, not a failure.
int CountedReadError(int error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return 0;
    default:
        return error;
    }
}

// Whether the blocks of a file hold less than its length, without
// multiplying the block count (that could overflow).
bool HoldsLessThanLength(const struct stat& status) {
    const off_t wholeBlocks = status.st_size / 512 + (status.st_size % 512 != 0 ? 1 : 0);
    return status.st_blocks < wholeBlocks;
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Why an open failed; `missing` is what counts as nothing being there.
TDirectoryReader::TOpenResult FailureOf(int error, bool missing) {
    if (error == EMFILE || error == ENFILE) {
        return TDirectoryReader::TOpenResult::NoDescriptors;
    }
    return missing ? TDirectoryReader::TOpenResult::NotFound
                   : TDirectoryReader::TOpenResult::Failed;
}

} // namespace

TDirectoryReader::~TDirectoryReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

TDirectoryReader::TDirectoryReader(TDirectoryReader&& other) noexcept
    : fd_(other.fd_), device_(other.device_), inode_(other.inode_), mountId_(other.mountId_),
      keepFileEntries_(other.keepFileEntries_), error_(other.error_) {
    other.fd_ = -1;
}

TDirectoryReader& TDirectoryReader::operator=(TDirectoryReader&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        device_ = other.device_;
        inode_ = other.inode_;
        mountId_ = other.mountId_;
        keepFileEntries_ = other.keepFileEntries_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

TDirectoryReader TDirectoryReader::Unopened(int error) {
    TDirectoryReader reader;
    reader.NoteError(error);
    return reader;
}

void TDirectoryReader::NoteError(int error) const {
    if (const int counted = CountedReadError(error)) {
        error_ = counted;
    }
}

TDirectoryReader TDirectoryReader::Adopt(int fd, const TDirectoryReader* parent,
                                         TOpenResult& result) {
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &status) != 0) {
        const int error = errno;
        ::close(fd);
        result = TOpenResult::Failed;
        return Unopened(error);
    }
    const dev_t device = makedev(status.stx_dev_major, status.stx_dev_minor);
    const std::uint64_t mountId = MountIdOf(fd, status.stx_mask, status.stx_mnt_id);
    // A bind mount of the same file system has the parent's device. A mount
    // that cannot be told (0) is taken to be the parent's.
    const bool otherMount =
        mountId != 0 && parent && parent->mountId_ != 0 && mountId != parent->mountId_;
    if (parent && (device != parent->device_ || otherMount)) {
        ::close(fd);
        result = TOpenResult::OtherDevice;
        return {};
    }
    result = TOpenResult::Opened;
    TDirectoryReader reader;
    reader.fd_ = fd;
    reader.device_ = device;
    reader.inode_ = status.stx_ino;
    reader.mountId_ = mountId;
    reader.keepFileEntries_ = parent && parent->keepFileEntries_;
    return reader;
}

TDirectoryReader TDirectoryReader::Open(const std::string& linuxPath, TOpenResult& result) {
    const int fd = ::open(linuxPath.c_str(), kDirectoryFlags);
    if (fd < 0) {
        const int error = errno;
        result = FailureOf(error, error == ENOENT || error == ENOTDIR);
        return Unopened(error);
    }
    return Adopt(fd, nullptr, result);
}

TDirectoryReader TDirectoryReader::Missing(int error, TOpenResult& result) {
    result = FailureOf(error, error == ENOENT || error == ENOTDIR || error == ELOOP);
    return Unopened(error);
}

TDirectoryReader TDirectoryReader::OpenWithoutLinks(const std::string& topPath,
                                                    const std::vector<std::string>& names,
                                                    TOpenResult& result) {
    // The path's own parts may cross mounts, as the read's way to its top did.
    int fd = ::open(topPath.starts_with('/') ? "/" : ".", kDirectoryFlags);
    for (std::size_t at = 0; fd >= 0 && at < topPath.size();) {
        const std::size_t slash = std::min(topPath.find('/', at), topPath.size());
        if (slash > at) {
            const int next =
                ::openat(fd, topPath.substr(at, slash - at).c_str(), kDirectoryFlags | O_NOFOLLOW);
            const int error = errno;
            ::close(fd);
            fd = next;
            errno = error;
        }
        at = slash + 1;
    }
    if (fd < 0) {
        return Missing(errno, result);
    }
    TDirectoryReader reader = Adopt(fd, nullptr, result);
    for (const std::string& name : names) {
        if (result != TOpenResult::Opened) {
            break;
        }
        const int next = ::openat(reader.fd_, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
        if (next < 0) {
            return Missing(errno, result);
        }
        reader = Adopt(next, &reader, result);
    }
    return reader;
}

TDirectoryReader TDirectoryReader::OpenChild(const std::string& name, TOpenResult& result) const {
    if (fd_ < 0) {
        result = TOpenResult::Failed;
        return {};
    }
    const int fd = ::openat(fd_, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        result = FailureOf(error, error == ENOENT);
        return Unopened(error);
    }
    // A mount point is known by the open directory: a bind mount has the
    // device of its parent, and any entry may have become a mount since it
    // was listed.
    return Adopt(fd, this, result);
}

TDirectoryReader TDirectoryReader::OpenParent(std::uint64_t device, std::uint64_t inode,
                                              TOpenResult& result) const {
    result = TOpenResult::NotFound;
    if (fd_ < 0) {
        return {};
    }
    const int fd = ::openat(fd_, "..", kDirectoryFlags | O_NOFOLLOW);
    if (fd < 0) {
        result = FailureOf(errno, true);
        return {};
    }
    TDirectoryReader parent = Adopt(fd, nullptr, result);
    if (parent.Device() != device || parent.Inode() != inode) {
        result = TOpenResult::NotFound;
        return {};
    }
    parent.keepFileEntries_ = keepFileEntries_;
    return parent;
}

EInOutError TDirectoryReader::OutOfDescriptors(const std::string& name) const {
    // The kernel knows the path of an open directory; no descriptor is needed to ask.
    std::string path(4096, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t length = fd_ < 0 ? -1 : ::readlink(link.c_str(), path.data(), path.size());
    path.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::size_t slash = path.find_last_of('/');
    if (name == ".." && slash != std::string::npos) {
        path.resize(slash == 0 ? 1 : slash);
    } else {
        path += (path.empty() || path.back() == '/' ? "" : "/") + name;
    }
    return ::OutOfDescriptors(path);
}

EInOutError OutOfDescriptors(const std::string& linuxPath) {
    return EInOutError(kIoTooManyOpenFiles,
                       "Cannot open " + linuxPath + ": " + std::strerror(EMFILE));
}

namespace {

// One system call lists about two thousand entries; each reading thread has a
// buffer of its own, so it is not larger.
constexpr std::size_t kListingBuffer = 64 * 1024;

// The next part of an open directory, in the buffer of the calling thread.
long ReadRecords(int fd, char*& records) {
    alignas(TLinuxDirent64) static thread_local char buffer[kListingBuffer];
    records = buffer;
    return ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
}

const TLinuxDirent64* RecordAt(const char* records, long offset) {
    return reinterpret_cast<const TLinuxDirent64*>(records + offset);
}

} // namespace

void TDirectoryReader::StatEntry(const char* name, TDirectoryListing& listing) const {
    // No automount is triggered: an automount point is a drive of its own.
    struct stat status {};
    if (::fstatat(fd_, name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        // Gone since it was listed, or the directory may be listed but not searched.
        if (const int error = CountedReadError(errno)) {
            listing.ReadError = error;
        }
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        if (status.st_dev == device_) {
            listing.Subdirectories.emplace_back(name);
            if (status.st_size >= kLargeDirectoryBytes) {
                listing.LargeSubdirectories.emplace_back(name);
            }
        }
    } else if (status.st_nlink > 1) {
        listing.LinkedFiles.push_back(
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
             static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_blocks),
             static_cast<std::uint64_t>(status.st_nlink)});
    } else if (HoldsLessThanLength(status)) {
        listing.SparseFiles.push_back({static_cast<std::int64_t>(status.st_size),
                                       static_cast<std::int64_t>(status.st_blocks)});
    } else {
        listing.FileSizes.push_back(static_cast<std::int64_t>(status.st_size));
    }
    if (keepFileEntries_ && S_ISDIR(status.st_mode) && status.st_dev != device_) {
        listing.MountPoints.push_back({name, 0, 0, static_cast<std::uint64_t>(status.st_dev),
                                       static_cast<std::uint64_t>(status.st_ino), 1,
                                       static_cast<std::int64_t>(status.st_mtime),
                                       static_cast<std::uint32_t>(status.st_mode)});
    }
    if (keepFileEntries_ && !S_ISDIR(status.st_mode)) {
        listing.Files.push_back(
            {name, static_cast<std::int64_t>(status.st_size),
             static_cast<std::int64_t>(status.st_blocks), static_cast<std::uint64_t>(status.st_dev),
             static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_nlink),
             static_cast<std::int64_t>(status.st_mtime),
             static_cast<std::uint32_t>(status.st_mode)});
    }
}

void TDirectoryReader::ReadListing(TDirectoryListing& listing,
                                   const std::atomic<bool>* stop) const {
    if (fd_ < 0) {
        listing.ReadError = error_;
        return;
    }
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            return;
        }
        char* records = nullptr;
        const long got = ReadRecords(fd_, records);
        if (got < 0) {
            NoteError(errno);
        }
        if (got <= 0) {
            if (error_) {
                listing.ReadError = error_;
            }
            return;
        }
        for (long offset = 0; offset < got;) {
            const TLinuxDirent64* entry = RecordAt(records, offset);
            offset += entry->d_reclen;
            if (IsDotOrDotDot(entry->d_name)) {
                continue;
            }
            // A stat may be slow (a network drive): a stop is seen before the next one.
            if (stop && stop->load(std::memory_order_relaxed)) {
                return;
            }
            StatEntry(entry->d_name, listing);
        }
    }
}

bool TDirectoryReader::ReadEntries(std::vector<TEntryBatch>& batches,
                                   std::size_t batchEntries) const {
    if (fd_ < 0) {
        return false;
    }
    char* records = nullptr;
    const long got = ReadRecords(fd_, records);
    if (got < 0) {
        NoteError(errno);
    }
    if (got <= 0) {
        return false;
    }
    std::size_t entries = batchEntries;
    for (long offset = 0; offset < got;) {
        const TLinuxDirent64* entry = RecordAt(records, offset);
        offset += entry->d_reclen;
        if (IsDotOrDotDot(entry->d_name)) {
            continue;
        }
        if (entries == batchEntries) {
            batches.emplace_back();
            entries = 0;
        }
        const char* start = reinterpret_cast<const char*>(entry);
        batches.back().Records.insert(batches.back().Records.end(), start, start + entry->d_reclen);
        ++entries;
    }
    return true;
}

void TDirectoryReader::StatEntries(const TEntryBatch& batch, TDirectoryListing& listing,
                                   const std::atomic<bool>* stop) const {
    const char* records = batch.Records.data();
    const auto size = static_cast<long>(batch.Records.size());
    for (long offset = 0; offset < size;) {
        const TLinuxDirent64* entry = RecordAt(records, offset);
        offset += entry->d_reclen;
        if (stop && stop->load(std::memory_order_relaxed)) {
            return;
        }
        StatEntry(entry->d_name, listing);
    }
}

std::size_t OpenDirectoryBudget() {
    constexpr std::size_t kMost = 64;
    const std::size_t quarter = FreeFileDescriptors() / 4;
    return quarter < 1 ? 1 : (quarter > kMost ? kMost : quarter);
}
