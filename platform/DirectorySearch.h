#pragma once

#include <cstdint>
#include <dirent.h>
#include <string>
#include <sys/types.h>

// Attribute bits of a directory entry. Linux has no hidden, system or volume
// entries, so only the directory bit is ever set.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;

// Search results other than 0 (an entry was found).
constexpr int kSearchPathNotFound = 3;
constexpr int kSearchAccessDenied = 5;
constexpr int kSearchNoMoreFiles = 18;

// One entry as the search returns it. The name is the entry's own bytes, whole.
// The size is lstat's: a symbolic link is an entry of its own size and is never
// followed; a directory's size is 0.
struct TSearchRec {
    std::string Name;
    std::int64_t Size = 0;
    int Attr = 0;
};

// Lists one directory: FindFirst with a pattern such as "c:\usr\*.*" (or a Linux
// path "/usr/*"), then FindNext until it gives kSearchNoMoreFiles. "." and ".."
// are never returned. Directories are returned only when faDirectory is in the
// mask; a directory on another file system (a mount point) is returned without
// the directory bit, so nobody descends into it: it is a drive of its own. The
// pattern's last part is "*.*" or "*" for every name, an exact name, or a
// wildcard pattern with "*" and "?".
class TDirectorySearch {
public:
    TDirectorySearch() = default;
    ~TDirectorySearch();
    TDirectorySearch(const TDirectorySearch&) = delete;
    TDirectorySearch& operator=(const TDirectorySearch&) = delete;

    // 0 with the first entry in `rec`, kSearchNoMoreFiles when nothing matches,
    // kSearchPathNotFound when the folder does not exist, kSearchAccessDenied
    // when it cannot be read.
    int FindFirst(const std::string& pattern, int attributes, TSearchRec& rec);
    // 0 with the next entry, or kSearchNoMoreFiles.
    int FindNext(TSearchRec& rec);
    void FindClose();

private:
    bool Accept(const char* name, TSearchRec& rec) const;

    DIR* directory_ = nullptr;
    dev_t device_ = 0;
    int attributes_ = 0;
    std::string namePattern_;
};

// Whether an entry of that name exists: with mask 0 only non-directories count,
// as a search for the name with that mask finds them. Symbolic links count as
// themselves, also when they point nowhere.
bool FileExists(const std::string& name, int attributes = 0);
