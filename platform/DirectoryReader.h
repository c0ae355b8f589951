#pragma once

#include "platform/EInOutError.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A file with several hard links; its allocated size is counted once per read.
struct TLinkedFile {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    // Of 512 bytes, as lstat counts them.
    std::int64_t Blocks = 0;
    std::uint64_t Links = 0;
};

// A file with a single link whose blocks hold less than its length: a sparse
// file, or one the file system compresses. It occupies no more than its blocks.
struct TSparseFile {
    std::int64_t Size = 0;
    // Of 512 bytes, as lstat counts them.
    std::int64_t Blocks = 0;
};

// One entry of a directory that is no directory, for a reader that keeps them
// (TDirectoryReader::KeepFileEntries); a listing without them is smaller and
// faster, and all the tree needs.
struct TFileEntry {
    std::string Name;
    std::int64_t Size = 0;
    // Of 512 bytes, as lstat counts them.
    std::int64_t Blocks = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Links = 1;
    // The last change of its contents, in seconds since 1970.
    std::int64_t ModifiedTime = 0;
    // Kind and permissions, as lstat gives them.
    std::uint32_t Mode = 0;
};

// What one directory holds, as the directory scan needs it. Sizes are those
// of lstat: a symbolic link is an entry of its own size and is never followed;
// directories add nothing of their own.
struct TDirectoryListing {
    // Entries that are not directories, have a single link and occupy at
    // least their length; the other files are in the two lists after it.
    std::vector<std::int64_t> FileSizes;
    std::vector<TSparseFile> SparseFiles;
    std::vector<TLinkedFile> LinkedFiles;
    // Subdirectories on the same file system, in reading order. A mount point
    // inside the tree is a drive of its own and is left out; a bind mount of
    // the same file system is known only when it is opened (OpenChild).
    std::vector<std::string> Subdirectories;
    // Those of them whose own listing is large (by the size the file system
    // gives the directory), for a reader that wants to start them early.
    std::vector<std::string> LargeSubdirectories;
    // Every file of the three lists above with its name and status, in
    // reading order; only from a reader that keeps file entries.
    std::vector<TFileEntry> Files;
    // From such a reader too: the subdirectories on other file systems, left
    // out of Subdirectories, with their device.
    std::vector<TFileEntry> MountPoints;
    // Why the directory could not be read, or was read only in part
    // (permission denied, an I/O error); 0 when it was read whole.
    int ReadError = 0;

    std::int64_t FileCount() const {
        return static_cast<std::int64_t>(FileSizes.size() + SparseFiles.size() +
                                         LinkedFiles.size());
    }
};

// Entries read from a directory and not yet looked at, as the system's own
// records; a big directory's batches can be stated by several threads at once.
struct TEntryBatch {
    std::vector<char> Records;
};

// An open directory. Subdirectories are opened relative to their parent's
// open directory, which is faster than rebuilding paths and works at any depth
// and path length.
// The same error for a directory named by its path.
EInOutError OutOfDescriptors(const std::string& linuxPath);

// How many directories a walk may keep open at once: a quarter of the
// descriptors the process has free, so that the rest of the program keeps the
// others, and at most 64.
std::size_t OpenDirectoryBudget();

class TDirectoryReader {
public:
    // NoDescriptors: the process or the system has no file descriptor free
    // (EMFILE, ENFILE); the directory may well be readable a moment later.
    enum class TOpenResult { Opened, NotFound, OtherDevice, Failed, NoDescriptors };

    TDirectoryReader() = default;
    ~TDirectoryReader();
    TDirectoryReader(TDirectoryReader&& other) noexcept;
    TDirectoryReader& operator=(TDirectoryReader&& other) noexcept;
    TDirectoryReader(const TDirectoryReader&) = delete;
    TDirectoryReader& operator=(const TDirectoryReader&) = delete;

    // The directory a path names (a symbolic link as the last part is
    // followed: the caller chose it). NotFound when nothing is there or it is
    // no directory; Failed when it exists but cannot be opened.
    static TDirectoryReader Open(const std::string& linuxPath, TOpenResult& result);

    // The directory that `names` lead to below `topPath`, a path that was a
    // directory's whole way when it was read: every part of the path and every
    // name is opened in the directory before it without following a symbolic
    // link. The names must stay on the mount of the path's last part
    // (OtherDevice). NotFound when any part is missing, no directory or a link.
    static TDirectoryReader OpenWithoutLinks(const std::string& topPath,
                                             const std::vector<std::string>& names,
                                             TOpenResult& result);

    // A subdirectory of this one by name. A symbolic link is never followed,
    // and a mount point is not opened (OtherDevice): a directory on another
    // file system, or on another mount of this one (a bind mount).
    TDirectoryReader OpenChild(const std::string& name, TOpenResult& result) const;

    // The directory above this one, when it is still the directory of
    // `device` and `inode` (it has not been moved meanwhile; NotFound then).
    TDirectoryReader OpenParent(std::uint64_t device, std::uint64_t inode,
                                TOpenResult& result) const;

    // Listings of this directory, and of every directory opened from it,
    // keep each file's entry as well (TDirectoryListing::Files).
    void KeepFileEntries() { keepFileEntries_ = true; }
    bool KeepsFileEntries() const { return keepFileEntries_; }

    bool IsOpen() const { return fd_ >= 0; }
    // The system's error that kept this directory from being opened or read
    // whole; 0 when none did. A lack of descriptors is no fault of the
    // directory and never counts, nor does an entry replaced since it was listed.
    int ReadError() const { return error_; }
    std::uint64_t Device() const { return device_; }
    std::uint64_t Inode() const { return inode_; }

    // Every entry except "." and ".."; a directory that fails while it is read
    // gives the entries read until then. When `stop` is given and becomes
    // true, the listing ends early, also in the middle of a huge directory.
    void ReadListing(TDirectoryListing& listing, const std::atomic<bool>* stop = nullptr) const;

    // ReadListing in two steps. ReadEntries lists the next part of the
    // directory as batches of at most `batchEntries` entries ("." and ".."
    // left out); false once nothing is left (or the directory fails).
    // StatEntries adds a batch's entries to `listing` as ReadListing would,
    // and may run on several threads at once.
    bool ReadEntries(std::vector<TEntryBatch>& batches, std::size_t batchEntries) const;
    void StatEntries(const TEntryBatch& batch, TDirectoryListing& listing,
                     const std::atomic<bool>* stop = nullptr) const;

    // The error of a read that could not open `name` in this directory for
    // want of a descriptor; it names the directory by its full path.
    EInOutError OutOfDescriptors(const std::string& name) const;

private:
    // Takes the descriptor when it is a directory on the device and the mount
    // of `parent` (any when none is given); closes it otherwise.
    static TDirectoryReader Adopt(int fd, const TDirectoryReader* parent, TOpenResult& result);
    // A reader that is not open, remembering why.
    static TDirectoryReader Unopened(int error);
    // The same for a directory that could not be reached, with NotFound when
    // nothing of its name is there, it is no directory or a link.
    static TDirectoryReader Missing(int error, TOpenResult& result);
    void NoteError(int error) const;
    // Adds one entry to `listing`, nothing when it is gone since it was listed.
    void StatEntry(const char* name, TDirectoryListing& listing) const;

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::uint64_t mountId_ = 0;
    bool keepFileEntries_ = false;
    // Set by the thread that lists the directory.
    mutable int error_ = 0;
};
