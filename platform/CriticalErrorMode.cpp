/*
 * Swaps a process-wide flag in one atomic step, returning its old value.
 */
#include "platform/CriticalErrorMode.h"

#include <atomic>

namespace {
std::atomic<bool> criticalErrorMode{false};
}

bool SetCriticalErrorMode(bool on) {
    return criticalErrorMode.exchange(on);
}
