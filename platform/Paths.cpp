#include "platform/Paths.h"

#include "platform/Drives.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

bool HasDrivePart(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// The rest of `path` below `folder`, without the leading "/"; nullopt when the
// path does not lie within the folder (whole components compared).
std::optional<std::string> RelativeTo(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return path.substr(1);
    }
    if (path.compare(0, folder.size(), folder) != 0) {
        return std::nullopt;
    }
    if (path.size() == folder.size()) {
        return std::string();
    }
    if (path[folder.size()] != '/') {
        return std::nullopt;
    }
    return path.substr(folder.size() + 1);
}

std::string WorkingDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

} // namespace

std::optional<std::string> ProgramPathToLinux(const std::string& programPath) {
    if (!HasDrivePart(programPath)) {
        return std::nullopt;
    }
    const DriveInfo* drive = DriveTable::Current().FindLetter(programPath[0]);
    if (drive == nullptr) {
        return std::nullopt;
    }
    std::string rest = programPath.substr(2);
    if (!rest.empty() && rest[0] == '\\') {
        rest.erase(0, 1);
    }
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (rest.empty()) {
        return drive->mountPoint;
    }
    std::string linuxPath = drive->mountPoint;
    if (linuxPath.empty() || linuxPath.back() != '/') {
        linuxPath += '/';
    }
    return linuxPath + rest;
}

std::optional<std::string> LinuxPathToProgram(const std::string& linuxPath) {
    if (linuxPath.empty() || linuxPath[0] != '/') {
        return std::nullopt;
    }
    const DriveInfo* best = nullptr;
    std::string bestRest;
    for (const DriveInfo& drive : DriveTable::Current().Drives()) {
        if (best != nullptr && drive.mountPoint.size() <= best->mountPoint.size()) {
            continue;
        }
        if (std::optional<std::string> rest = RelativeTo(linuxPath, drive.mountPoint)) {
            best = &drive;
            bestRest = *rest;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    std::replace(bestRest.begin(), bestRest.end(), '/', '\\');
    return std::string{best->letter, ':', '\\'} + bestRest;
}

std::optional<std::string> ResolvePath(const std::string& path) {
    if (HasDrivePart(path)) {
        return ProgramPathToLinux(path);
    }
    if (!path.empty() && path[0] == '\\') {
        return ProgramPathToLinux(CurrentDirectory().substr(0, 2) + path);
    }
    return path;
}

std::string CurrentDirectory() {
    std::optional<std::string> current = LinuxPathToProgram(WorkingDirectory());
    return current ? *current : std::string("c:\\");
}

std::string ExecutableLinuxPath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutablePath() {
    std::optional<std::string> path = LinuxPathToProgram(ExecutableLinuxPath());
    return path ? *path : std::string();
}
