#include "platform/ThreadTimes.h"

#include <algorithm>
#include <sys/resource.h>

TThreadTimes ThreadTimes() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) {
        return {};
    }
    using std::chrono::microseconds;
    using std::chrono::seconds;
    const auto processor = seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return {processor, usage.ru_nvcsw};
}

std::chrono::nanoseconds BlockedSince(std::chrono::steady_clock::time_point start,
                                      const TThreadTimes& before) {
    const auto wall = std::chrono::steady_clock::now() - start;
    const TThreadTimes now = ThreadTimes();
    if (now.Waits == before.Waits) {
        return std::chrono::nanoseconds{0};
    }
    return std::max(std::chrono::nanoseconds{0}, wall - (now.Processor - before.Processor));
}
