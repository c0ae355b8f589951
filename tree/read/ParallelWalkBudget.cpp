// What a parallel walk may hold: descriptors, and threads the address space
// has room for; and what it does when the process runs short all the same.
#include "platform/AddressSpace.h"
#include "platform/OpenFileLimit.h"
#include "tree/read/ParallelWalkShared.h"

#include <chrono>

namespace {

// Spare workers per worker, for a read that waits on the disk.
constexpr int kSparesPerWorker = 3;
// Descriptors made room for before the workers start; a walk that holds more
// grows the table further as it goes.
constexpr std::size_t kMostReserved = 16384;
// An open that finds no descriptor free waits for the walk to give some back,
// twice as long each time, before the read fails: about 2.5 seconds in all.
constexpr int kOpenAttempts = 8;
constexpr auto kFirstDescriptorWait = std::chrono::milliseconds(10);

} // namespace

// Sets the limits from those asked for and the descriptors free, and counts
// the workers and spare ones they and the address space leave room for.
TParallelWalk::TShared::TWorkerCount TParallelWalk::TShared::Budget(TReadAheadLimits limits,
                                                                    int threads) {
    // The rest of the process keeps half of the descriptors free now; the
    // top is open already.
    if (limits.Descriptors == 0) {
        limits.Descriptors = 1 + FreeFileDescriptors() / 2;
    }
    limits.Directories = std::max<std::size_t>(limits.Directories, 1);
    Limits = limits;
    SetDescriptorBudget(limits.Descriptors);
    // A worker holds one directory at least; more of them would only wait.
    const int most = static_cast<int>(std::min<std::size_t>(Limits.Descriptors / 2, 1024));
    threads = std::clamp<int>(threads, 1, most);
    const int spares = std::min(threads * kSparesPerWorker, most - threads);
    ReserveFileDescriptors(std::min(limits.Descriptors, kMostReserved));
    // Under a limit of address space, threads that started might find no
    // memory for their heaps in the middle of the read.
    const int room = ThreadsWithRoom(threads + spares);
    return {std::min(threads, room), std::max(0, room - threads)};
}

// Under the mutex.
void TParallelWalk::TShared::ReleaseDescriptors(std::size_t count) {
    Descriptors -= count;
    if (count == 0) {
        return;
    }
    DescriptorsFreed.notify_all();
    if (DescriptorsShort) {
        DescriptorsShort = false;
        WorkReady.notify_all();
    }
}

// Under the mutex. Directories kept open for their subdirectories leave room
// for one task at least, also those kept before the budget shrank, so that
// the walk always goes on.
void TParallelWalk::TShared::SetDescriptorBudget(std::size_t descriptors) {
    Limits.Descriptors = std::max({descriptors, kLeastDescriptors, OpenDirectories + kMostPerTask});
    const std::size_t mostKept = Limits.Descriptors - kMostPerTask;
    Limits.OpenDirectories =
        std::min(Limits.OpenDirectories == 0 ? std::max<std::size_t>(1, Limits.Descriptors / 2)
                                             : Limits.OpenDirectories,
                 std::min<std::size_t>(mostKept, 1024));
}

// Something else in the process holds descriptors the budget counted on: the
// walk makes do with fewer from now on, and this open waits for the other
// workers to give some back. Running out for good fails the read, since an
// empty directory in place of one not read would be a wrong total.
TDirectoryReader TParallelWalk::TShared::OpenWaiting(const TDirectoryReader& from,
                                                     const std::string& name,
                                                     TDirectoryReader::TOpenResult& result) {
    for (int attempt = 0;; ++attempt) {
        TDirectoryReader directory = from.OpenChild(name, result);
        if (result != TDirectoryReader::TOpenResult::NoDescriptors) {
            return directory;
        }
        if (attempt + 1 == kOpenAttempts) {
            throw from.OutOfDescriptors(name);
        }
        std::unique_lock lock(Mutex);
        const std::size_t held = Descriptors;
        SetDescriptorBudget(std::min(Limits.Descriptors, held - 1));
        DescriptorsFreed.wait_for(lock, kFirstDescriptorWait * (1 << attempt),
                                  [&] { return Stop.load() || Descriptors < held; });
        if (Stop.load()) {
            result = TDirectoryReader::TOpenResult::NotFound;
            return {};
        }
    }
}
