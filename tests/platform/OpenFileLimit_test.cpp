#include "platform/OpenFileLimit.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The places in this process's table of descriptors, as the kernel tells them.
std::size_t DescriptorTableSize() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("FDSize:", 0) == 0) {
            return std::stoul(line.substr(7));
        }
    }
    return 0;
}

// Runs `check` in a child process, whose table starts no larger than it needs
// and whose limit may be lowered; true when it held.
bool HoldsInChild(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReserveFileDescriptors, GrowsTheTableWithinTheLimitAndLeavesNothingOpen) {
    struct TCase {
        rlim_t Limit;
        std::size_t Reserved;
        // The least the table must hold afterwards: the descriptors open
        // before and those reserved, or the whole limit when that is less.
        bool UpToLimit;
    };
    struct rlimit hard {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &hard), 0);
    for (const TCase& test : {TCase{4096, 3000, false}, TCase{300, 5000, true}}) {
        SCOPED_TRACE(test.Limit);
        if (hard.rlim_max != RLIM_INFINITY && hard.rlim_max < test.Limit) {
            continue; // the process may not raise its limit that far
        }
        EXPECT_TRUE(HoldsInChild([&] {
            struct rlimit limit {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = test.Limit;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return false;
            }
            const std::size_t freeBefore = FreeFileDescriptors();
            const std::size_t openBefore = test.Limit - freeBefore;
            if (DescriptorTableSize() >= openBefore + test.Reserved) {
                return false; // nothing to show
            }
            ReserveFileDescriptors(test.Reserved);
            const std::size_t least = test.UpToLimit ? test.Limit : openBefore + test.Reserved;
            return DescriptorTableSize() >= least && FreeFileDescriptors() == freeBefore;
        }));
    }
}

} // namespace
