#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The descriptors open now below the limit (only those take the place of a
// new one), by the list the kernel keeps; 0 when it cannot be read for
// another reason than a full table.
std::size_t OpenDescriptors(std::size_t limit) {
    DIR* list = ::opendir("/proc/self/fd");
    if (!list) {
        return errno == EMFILE || errno == ENFILE ? limit : 0;
    }
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(list)) {
        if (entry->d_name[0] != '.' && std::strtoull(entry->d_name, nullptr, 10) < limit) {
            ++count;
        }
    }
    ::closedir(list);
    // The list's own descriptor is among them.
    return count > 0 ? count - 1 : 0;
}

} // namespace

std::size_t OpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return std::size_t(1) << 20;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t FreeFileDescriptors() {
    const std::size_t limit = OpenFileLimit();
    const std::size_t open = OpenDescriptors(limit);
    return open < limit ? limit - open : 0;
}

std::size_t ReadDescriptorBudget(std::size_t reserve) {
    const std::size_t free = FreeFileDescriptors();
    return 1 + (free > reserve ? (free - reserve) / 2 : 0);
}

void ReserveFileDescriptors(std::size_t count) {
    const std::size_t limit = OpenFileLimit();
    if (limit == 0) {
        return;
    }
    const std::size_t highest = std::min(OpenDescriptors(limit) + count, limit - 1);
    // A descriptor at the highest place grows the table to hold it, and the
    // table keeps its size once it is closed.
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0) {
        return;
    }
    const int placed = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(highest));
    if (placed >= 0) {
        ::close(placed);
    }
    ::close(any);
}
