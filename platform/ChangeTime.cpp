/*
 * Reads the current time and a folder's change time as the same kind of nanosecond count, so the
 * two compare directly.
 */
#include "platform/ChangeTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

std::int64_t FileClockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t FolderChangeTime(const std::string& linuxPath) {
    struct statx status {};
    if (statx(AT_FDCWD, linuxPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_CTIME,
              &status) != 0) {
        return -1;
    }
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    return static_cast<std::int64_t>(status.stx_ctime.tv_sec) * 1'000'000'000 +
           status.stx_ctime.tv_nsec;
}
