#include "platform/DirectorySearch.h"

#include "platform/Paths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SplitPattern {
    std::string folder;
    std::string name;
};

// "c:\usr\*.*" -> "/usr" and "*.*"; "/usr/*" -> "/usr" and "*".
std::optional<SplitPattern> SplitSearchPattern(const std::string& pattern) {
    bool programForm =
        (pattern.size() >= 2 && pattern[1] == ':') || (!pattern.empty() && pattern[0] == '\\');
    std::size_t last = pattern.rfind(programForm ? '\\' : '/');
    std::string folder;
    std::string name;
    if (last != std::string::npos) {
        folder = pattern.substr(0, last + 1);
        name = pattern.substr(last + 1);
    } else if (programForm) {
        folder = pattern.substr(0, 2); // "c:*.*"
        name = pattern.substr(2);
    } else {
        folder = ".";
        name = pattern;
    }
    std::optional<std::string> linuxFolder = ResolvePath(folder);
    if (!linuxFolder) {
        return std::nullopt;
    }
    return SplitPattern{*linuxFolder, name};
}

bool MatchesEveryName(const std::string& pattern) {
    return pattern == "*.*" || pattern == "*";
}

bool HasWildcard(const std::string& pattern) {
    return pattern.find_first_of("*?") != std::string::npos;
}

int SearchErrorOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kSearchPathNotFound;
    default:
        return kSearchAccessDenied;
    }
}

} // namespace

TDirectorySearch::~TDirectorySearch() {
    FindClose();
}

void TDirectorySearch::FindClose() {
    if (directory_ != nullptr) {
        ::closedir(directory_);
        directory_ = nullptr;
    }
}

int TDirectorySearch::FindFirst(const std::string& pattern, int attributes, TSearchRec& rec) {
    FindClose();
    std::optional<SplitPattern> split = SplitSearchPattern(pattern);
    if (!split) {
        return kSearchPathNotFound;
    }
    int fd = ::open(split->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return SearchErrorOf(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return kSearchAccessDenied;
    }
    directory_ = ::fdopendir(fd);
    if (directory_ == nullptr) {
        ::close(fd);
        return kSearchAccessDenied;
    }
    device_ = info.st_dev;
    attributes_ = attributes;
    namePattern_ = split->name;

    if (!HasWildcard(namePattern_)) {
        // One name: look it up instead of reading the whole folder.
        bool found = !namePattern_.empty() && namePattern_ != "." && namePattern_ != ".." &&
                     Accept(namePattern_.c_str(), rec);
        FindClose();
        return found ? 0 : kSearchNoMoreFiles;
    }
    return FindNext(rec);
}

int TDirectorySearch::FindNext(TSearchRec& rec) {
    if (directory_ == nullptr) {
        return kSearchNoMoreFiles;
    }
    while (const dirent* entry = ::readdir(directory_)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (!MatchesEveryName(namePattern_) &&
            ::fnmatch(namePattern_.c_str(), entry->d_name, 0) != 0) {
            continue;
        }
        if (Accept(entry->d_name, rec)) {
            return 0;
        }
    }
    FindClose();
    return kSearchNoMoreFiles;
}

bool TDirectorySearch::Accept(const char* name, TSearchRec& rec) const {
    struct stat info {};
    if (::fstatat(::dirfd(directory_), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false; // gone since it was listed
    }
    bool isDirectory = S_ISDIR(info.st_mode);
    if (isDirectory && (attributes_ & faDirectory) == 0) {
        return false;
    }
    rec.Name = name;
    if (isDirectory) {
        rec.Size = 0;
        rec.Attr = info.st_dev == device_ ? faDirectory : 0;
    } else {
        rec.Size = static_cast<std::int64_t>(info.st_size);
        rec.Attr = 0;
    }
    return true;
}

bool FileExists(const std::string& name, int attributes) {
    TDirectorySearch search;
    TSearchRec rec;
    return search.FindFirst(name, attributes, rec) == 0;
}
