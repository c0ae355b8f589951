#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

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
