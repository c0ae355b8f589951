#pragma once

#include "platform/DirectoryReader.h"
#include "tree/read/DirectoryWalk.h"
#include "tree/read/ListingSource.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// How much a parallel walk may read ahead of the tree it feeds.
struct TReadAheadLimits {
    // Directories listed (or being listed) and not yet handed over.
    std::size_t Directories = 4096;
    // Bytes those listings hold.
    std::size_t Bytes = 16u << 20;
    // Directories held open for their subdirectories still to be read; 0 means
    // half of the descriptors.
    std::size_t OpenDirectories = 0;
    // Descriptors the walk holds at once, the top among them; 0 means half of
    // those the process has free when the walk starts.
    std::size_t Descriptors = 0;
    // A directory whose first part keeps the thread blocked this long or
    // longer while it is listed was read from the disk; while most are,
    // spare workers join in, and few threads stat at once.
    std::chrono::microseconds SlowListing{50};
};

// Worker threads for a read when none are asked for: the machine's cores,
// capped where more threads stop reading faster, and at least two so that the
// reading never happens on the thread that builds the tree.
int DefaultReadThreads();

// The same walk as TDirectoryWalk, in the same order with the same listings,
// read ahead by worker threads. Each worker takes the directory that comes
// first in the walk among those not yet read, lists it and stats its entries;
// Next hands the listings over in walk order. Only this object's own state is
// shared with the workers: the tree is built by the caller alone.
//
// While Next waits for a listing it calls `whileWaiting` about every 10 ms;
// when that returns false the walk stops at once (workers leave even a huge
// directory in the middle) and Next returns false. Destroying the walk stops
// the workers too; one stuck in a slow file system is left to end by itself.
//
// A cold read waits on the disk rather than the processor, and a disk serves
// many reads at once far faster than one at a time: beside the `threads`
// workers the walk keeps three times as many spare ones, which take
// directories only while most listings come from the disk (SlowListing).
// Then few threads stat at once (TStatGate): the others list ahead.
//
// Workers that cannot be started are done without: the walk goes on with
// those it got, or as TDirectoryWalk on the caller's thread when it got none.
//
// The walk holds no more descriptors than its budget (TReadAheadLimits). When
// the process runs out all the same, an open waits for some to come free, and
// when none do, the read fails (EInOutError) instead of counting a directory
// as empty.
class TParallelWalk : public TListingSource {
public:
    using TWaitHook = std::function<bool()>;

    TParallelWalk(TDirectoryReader top, int threads, TWaitHook whileWaiting = {},
                  TReadAheadLimits limits = {});
    ~TParallelWalk() override;
    TParallelWalk(const TParallelWalk&) = delete;
    TParallelWalk& operator=(const TParallelWalk&) = delete;

    bool Next(TWalkStep& step) override;

private:
    struct TShared;

    void StartWorkers(int threads, int spares);
    void Stop();

    std::shared_ptr<TShared> shared_;
    std::vector<std::thread> workers_;
    // The walk without workers, when none could be started.
    std::unique_ptr<TDirectoryWalk> alone_;
    TWaitHook whileWaiting_;
};
