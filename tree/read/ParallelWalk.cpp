#include "tree/read/ParallelWalk.h"

#include "tree/read/ParallelWalkShared.h"

#include <algorithm>
#include <chrono>

namespace {

// More threads than this read no faster from the cache, and each holds memory.
constexpr int kMostThreads = 16;
// How long a destroyed walk waits for its workers before it leaves them to
// end by themselves.
constexpr auto kStopGrace = std::chrono::milliseconds(50);

} // namespace

int DefaultReadThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 2, kMostThreads);
}

TParallelWalk::TParallelWalk(TDirectoryReader top, int threads, TWaitHook whileWaiting,
                             TReadAheadLimits limits)
    : shared_(std::make_shared<TShared>()), whileWaiting_(std::move(whileWaiting)) {
    TShared& shared = *shared_;
    const TShared::TWorkerCount count = shared.Budget(limits, threads);
    shared.Top = std::move(top);
    shared.Sentinel.SubdirectoryNames.emplace_back();
    shared.Sentinel.Subdirectories = std::vector<std::atomic<TShared::TNode*>>(1);
    shared.Sentinel.Unopened = 1;
    shared.Queue.push_back(&shared.Sentinel);
    shared.Untaken = 1;
    shared.Frames.push_back({&shared.Sentinel, 0});
    StartWorkers(count.Workers, count.Spares);
    // Not one thread to be had: the walk reads alone, on the caller's thread.
    if (workers_.empty()) {
        alone_ = std::make_unique<TDirectoryWalk>(std::move(shared.Top));
    }
}

// As many as can be started, the spare ones last. The workers wait for the
// mutex until the count of those that did is known; nothing that may fail
// comes after a start.
void TParallelWalk::StartWorkers(int threads, int spares) {
    workers_.reserve(static_cast<std::size_t>(threads + spares));
    const std::lock_guard lock(shared_->Mutex);
    for (int i = 0; i < threads + spares; ++i) {
        try {
            workers_.emplace_back(
                [shared = shared_, spareWorker = i >= threads] { shared->RunWorker(spareWorker); });
        } catch (...) {
            // No thread, or no memory for its state: the others do its part.
            break;
        }
    }
    const int started = static_cast<int>(workers_.size());
    shared_->Running = started;
    shared_->Workers = std::min(started, threads);
    shared_->Spares = started - shared_->Workers;
}

TParallelWalk::~TParallelWalk() {
    Stop();
    std::unique_lock lock(shared_->Mutex);
    const bool ended =
        shared_->WorkersEnded.wait_for(lock, kStopGrace, [this] { return shared_->Running == 0; });
    lock.unlock();
    for (std::thread& worker : workers_) {
        if (ended) {
            worker.join();
        } else {
            worker.detach();
        }
    }
}

bool TParallelWalk::Next(TWalkStep& step) {
    if (alone_) {
        return alone_->Next(step);
    }
    return shared_->Next(step, whileWaiting_);
}

void TParallelWalk::Stop() {
    shared_->RequestStop();
}
