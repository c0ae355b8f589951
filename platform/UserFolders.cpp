#include "platform/UserFolders.h"

#include "platform/EInOutError.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

[[noreturn]] void FailWithErrno(int error) {
    throw EInOutError(IoResultOf(error, kIoWriteError), std::strerror(error));
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return user->pw_dir;
    }
    return "/";
}

} // namespace

std::string ExecutableFolder() {
    std::string path = ExecutableLinuxPath();
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string UserConfigFolder() {
    // XDG's base directory rules ignore a relative XDG_CONFIG_HOME.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = config != nullptr && config[0] == '/'
                           ? std::string(config)
                           : WithSeparator(HomeFolder()) + ".config";
    return WithSeparator(base) + "rootline/";
}

bool FolderWritable(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void MakeFolder(const std::string& folder) {
    std::string path;
    for (std::string::size_type at = 0; at != std::string::npos;) {
        std::string::size_type slash = folder.find('/', at + 1);
        path = folder.substr(0, slash);
        at = slash;
        if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            FailWithErrno(errno);
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        FailWithErrno(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        FailWithErrno(ENOTDIR);
    }
}
