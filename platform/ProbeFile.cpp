#include "platform/ProbeFile.h"

#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TProbeFile::TProbeFile(const std::string& folder, const std::function<std::string()>& fallbackName,
                       bool allowUnnamed) {
    if (allowUnnamed) {
        std::optional<std::string> linuxFolder = ResolvePath(folder);
        if (!linuxFolder || OpenUnnamed(*linuxFolder)) {
            return;
        }
    }
    OpenNamed(fallbackName());
}

TProbeFile::~TProbeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

// False only when the file system has no unnamed files; any other failure
// would stop a named probe as well.
bool TProbeFile::OpenUnnamed(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Kernels without O_TMPFILE take it for O_DIRECTORY and answer EISDIR.
    return fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL);
}

void TProbeFile::OpenNamed(const std::string& name) {
    std::optional<std::string> path = ResolvePath(name);
    if (!path) {
        return;
    }
    hold_.emplace();
    fd_ = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        hold_.reset();
        return;
    }
    path_ = *path;
}

bool TProbeFile::Write(std::string_view text) {
    if (fd_ < 0) {
        return false;
    }
    while (!text.empty()) {
        ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // Written through to the drive, so that its free space shows the file.
    return ::fsync(fd_) == 0;
}
