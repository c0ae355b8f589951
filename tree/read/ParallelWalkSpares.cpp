// The spare workers: whether the read waits on the disk, told by how long
// short listings keep a thread blocked, and their rest while it does not.
#include "tree/read/ParallelWalkShared.h"

namespace {

// Of the listings lately read, the share (of 1024) above which the read counts
// as waiting on the disk, and the one below which it no longer does.
constexpr unsigned kColdAbove = 384;
constexpr unsigned kWarmBelow = 128;

} // namespace

// Without the mutex, which it takes only when the read turns cold or warm.
void TParallelWalk::TShared::NoteListing(bool slow) {
    if (Spares == 0) {
        return;
    }
    const unsigned share = SlowShare.load(std::memory_order_relaxed);
    const unsigned next = share - share / 32 + (slow ? 1024 / 32 : 0);
    SlowShare.store(next, std::memory_order_relaxed);
    const bool cold = Cold.load(std::memory_order_relaxed);
    if (cold ? next < kWarmBelow : next > kColdAbove) {
        const std::lock_guard lock(Mutex);
        if (Cold.load() == cold) {
            Cold = !cold;
            if (!cold) {
                SparesWake.notify_all();
            }
        }
    }
}

// Under the mutex: a spare worker sits out a read the cache answers.
void TParallelWalk::TShared::WaitWhileWarm(std::unique_lock<std::mutex>& lock) {
    // A wake meant for a worker is passed on.
    if (Sleeping > 0 && (Takeable() || !Sharing.empty())) {
        WorkReady.notify_one();
    }
    SparesWake.wait(lock, [this] { return Stop.load() || Cold.load(); });
}
