#include "platform/AddressSpace.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the C library reserves for the heap of a thread that allocates: an
// arena of 64 MiB on 64-bit systems.
constexpr std::size_t kThreadHeap = std::size_t(64) << 20;

// The bytes of address space the process holds now; 0 when unknown.
std::size_t AddressSpaceInUse() {
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file) {
        return 0;
    }
    unsigned long long pages = 0;
    const bool read = std::fscanf(file, "%llu", &pages) == 1;
    std::fclose(file);
    return read
               ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))
               : 0;
}

std::size_t ThreadStack() {
    pthread_attr_t attributes;
    std::size_t stack = std::size_t(8) << 20;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &stack);
        ::pthread_attr_destroy(&attributes);
    }
    return stack;
}

} // namespace

int ThreadsWithRoom(int wanted) {
    rlimit limit{};
    if (wanted <= 0 || ::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::max(wanted, 0);
    }
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t used = AddressSpaceInUse();
    const std::size_t room = used < most ? (most - used) / 2 : 0;
    const std::size_t threads = room / (ThreadStack() + kThreadHeap);
    return static_cast<int>(std::min<std::size_t>(threads, static_cast<std::size_t>(wanted)));
}
