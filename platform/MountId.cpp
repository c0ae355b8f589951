#include "platform/MountId.h"

#include "platform/MountInfo.h"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Contains(const std::string& mountPoint, const std::string& path) {
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) {
        return false;
    }
    return path.size() == mountPoint.size() || mountPoint == "/" || path[mountPoint.size()] == '/';
}

std::string ReadWhole(const char* path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[16384];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// The path the kernel keeps for an open directory.
std::optional<std::string> PathOf(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlink(link.c_str(), path.data(), path.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(got) < path.size()) {
            path.resize(static_cast<std::size_t>(got));
            // A directory removed meanwhile, or outside this process's root.
            return path.empty() || path[0] != '/' ? std::nullopt : std::optional(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

std::uint64_t MountIdInTable(std::string_view mountInfo, const std::string& path) {
    std::uint64_t id = 0;
    std::size_t longest = 0;
    for (std::size_t start = 0; start < mountInfo.size();) {
        std::size_t end = mountInfo.find('\n', start);
        if (end == std::string_view::npos) {
            end = mountInfo.size();
        }
        const std::optional<MountEntry> entry =
            ParseMountInfoLine(mountInfo.substr(start, end - start));
        start = end + 1;
        if (entry && Contains(entry->mountPoint, path) && entry->mountPoint.size() >= longest) {
            longest = entry->mountPoint.size();
            id = entry->id;
        }
    }
    return id;
}

std::uint64_t MountIdOf(int directoryFd, unsigned statxMask, std::uint64_t statxMountId) {
    if (statxMask & STATX_MNT_ID) {
        return statxMountId;
    }
    // Old kernels only: one reading of the table per directory.
    const std::optional<std::string> path = PathOf(directoryFd);
    return path ? MountIdInTable(ReadWhole("/proc/self/mountinfo"), *path) : 0;
}
