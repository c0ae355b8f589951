#pragma once

// The state a parallel walk's workers share with Next, and the parts that work
// on it, each in a file of its own. Only the walk's own files include this.

#include "tree/read/ParallelWalk.h"
#include "tree/read/StatGate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Everything the workers and Next share. The workers take and publish
// directories under one mutex, which nobody holds during a system call. Next
// takes a published listing without the mutex, so it never queues behind the
// workers; it locks only to wait or to wake them.
struct TParallelWalk::TShared {
    // Threads that stat at once while the read waits on the disk: where the
    // kernel's processor time per new entry starts to rise with more of them.
    static constexpr std::ptrdiff_t kMostStatting = 8;
    // A task holds its directory and, on the way down to it from the nearest
    // open one above, one more; the top and one task are the least a walk needs.
    static constexpr std::size_t kMostPerTask = 2;
    static constexpr std::size_t kLeastDescriptors = 1 + kMostPerTask;

    // A directory from the moment a worker takes it until Next has handed it
    // over and left it. Its parent outlives it.
    struct TNode {
        enum class TState { Reading, Listed, Gone };

        TNode() = default;
        TNode(const TNode&) = delete;
        TNode& operator=(const TNode&) = delete;
        ~TNode() {
            for (std::atomic<TNode*>& subdirectory : Subdirectories) {
                delete subdirectory.load(std::memory_order_relaxed);
            }
        }

        TNode* Parent = nullptr;
        // Position among the parent's subdirectories, and level below the sentinel.
        std::uint32_t Index = 0;
        std::uint32_t Depth = 0;
        std::string Name;
        // Set last by the worker that publishes it: what Next reads once it
        // sees Listed was written before.
        std::atomic<TState> State{TState::Reading};

        // Open while subdirectories are still to be opened from it.
        TDirectoryReader Directory;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        // Subdirectories not yet opened, and workers opening one through Directory now.
        std::size_t Unopened = 0;
        std::size_t Users = 0;

        TDirectoryListing Listing;
        std::size_t ListingBytes = 0;
        // In name order; a name moves into its node when a worker takes it.
        std::vector<std::string> SubdirectoryNames;
        // Owned; filled in by the worker that takes each, emptied by Next.
        std::vector<std::atomic<TNode*>> Subdirectories;
        std::size_t NextToTake = 0;
        // Large subdirectories, ascending, and how many of them have been
        // looked at for an early take; those taken early, ascending, and how
        // many of those the walk in order has passed.
        std::vector<std::uint32_t> Large;
        std::size_t LargeLookedAt = 0;
        std::vector<std::uint32_t> TakenEarly;
        std::size_t TakenEarlyPassed = 0;
        bool InLargeQueue = false;
    };

    // What a worker does outside the mutex for one directory.
    struct TTask {
        TNode* Parent = nullptr;
        TNode* Child = nullptr;
        // The nearest open directory above, pinned by Users, and the names (with
        // the identities they had) that lead from it to the parent.
        TNode* Opener = nullptr;
        struct THop {
            std::string Name;
            std::uint64_t Device;
            std::uint64_t Inode;
        };
        std::vector<THop> Hops;
        bool Lost = false;
        TDirectoryReader Directory;
        TDirectoryReader::TOpenResult Result = TDirectoryReader::TOpenResult::Failed;
        // Descriptors counted for it, and whether its directory went to its node.
        std::size_t Descriptors = 0;
        bool Kept = false;
        TDirectoryListing Listing;
        // Made ready for the child outside the mutex.
        std::size_t ListingBytes = 0;
        std::vector<std::atomic<TNode*>> Slots;
        std::vector<std::uint32_t> Large;
        std::vector<TDirectoryReader> Closing;
    };

    // A big directory whose entries the workers stat together, batch by
    // batch; the worker that lists it owns it and merges the results.
    struct TSharedListing {
        const TDirectoryReader* Directory = nullptr;
        // Deques, so that a batch stays in place while more are added.
        std::deque<TEntryBatch> Batches;
        std::deque<TDirectoryListing> Listings;
        std::size_t NextToClaim = 0;
        // Workers stating one of its batches now.
        std::size_t Busy = 0;
        // Listed in Sharing.
        bool Offered = false;
    };

    std::mutex Mutex;
    // Closed while the read is cold: the entries are new to the kernel then.
    TStatGate Gate{kMostStatting};
    std::condition_variable WorkReady;
    std::condition_variable BatchesDone;
    std::condition_variable ListingReady;
    std::condition_variable WorkersEnded;
    // Set after Failure, so Next that sees Stop finds Failure under the mutex.
    std::atomic<bool> Stop{false};
    std::exception_ptr Failure;

    TReadAheadLimits Limits;
    // Above the top directory: its one subdirectory is the top.
    TNode Sentinel;
    TDirectoryReader Top;
    TNode* TopNode = nullptr;

    // Directories with subdirectories still to take, the one whose next
    // subdirectory comes first in the walk at the front.
    std::vector<TNode*> Queue;
    // Big directories with batches nobody has claimed yet.
    std::vector<TSharedListing*> Sharing;
    // Directories with large subdirectories not yet taken: those are taken
    // out of order, as soon as they are known, so that their long listing
    // runs beside the rest instead of at the end.
    std::vector<TNode*> LargeQueue;
    // Raised under the mutex, lowered by Next without it.
    std::atomic<std::size_t> HeldDirectories{0};
    std::atomic<std::size_t> HeldBytes{0};
    std::size_t OpenDirectories = 0;
    // Every descriptor the walk holds or has promised to a task: the open
    // directories of nodes, those of tasks, and those closed when a batch is
    // done. Under the mutex.
    std::size_t Descriptors = 0;
    std::condition_variable DescriptorsFreed;
    // A worker sleeps for want of descriptors.
    bool DescriptorsShort = false;
    int Running = 0;
    int Workers = 0;
    int Spares = 0;
    // Of the listings lately read, the share (of 1024) that came from the
    // disk; a lossy estimate, updated without the mutex.
    std::atomic<unsigned> SlowShare{0};
    // Spare workers take directories; set and cleared with the mutex held.
    std::atomic<bool> Cold{false};
    std::condition_variable SparesWake;
    // Subdirectories known and not yet taken, over all of Queue.
    std::size_t Untaken = 0;
    int Sleeping = 0;
    // A worker sleeps because the limits hold it back.
    std::atomic<bool> WindowFull{false};

    // The subdirectory Next waits for, which a worker takes past the limits.
    // Also read without the mutex: a worker then hands over what it has read.
    std::atomic<bool> ConsumerWaiting{false};
    std::atomic<const TNode*> AwaitedParent{nullptr};
    std::atomic<std::size_t> AwaitedIndex{0};

    // Next's own: the directories entered and not yet left, each with the
    // subdirectory it hands over next.
    struct TFrame {
        TNode* Node;
        std::size_t Next;
    };
    std::vector<TFrame> Frames;

    // The descriptors and the address space (ParallelWalkBudget.cpp).
    struct TWorkerCount {
        int Workers;
        int Spares;
    };
    TWorkerCount Budget(TReadAheadLimits limits, int threads);
    bool DescriptorRoom() const { return Descriptors + kMostPerTask <= Limits.Descriptors; }
    void SetDescriptorBudget(std::size_t descriptors);
    void ReleaseDescriptors(std::size_t count);
    TDirectoryReader OpenWaiting(const TDirectoryReader& from, const std::string& name,
                                 TDirectoryReader::TOpenResult& result);

    // The spare workers (ParallelWalkSpares.cpp).
    void NoteListing(bool slow);
    void WaitWhileWarm(std::unique_lock<std::mutex>& lock);
    std::size_t ActiveWorkers() const {
        return static_cast<std::size_t>(Workers + (Cold.load() ? Spares : 0));
    }

    // Taking directories in walk order (ParallelWalkQueue.cpp).
    static bool Precedes(const TNode* a, std::size_t ai, const TNode* b, std::size_t bi);
    static bool QueueLater(const TNode* a, const TNode* b) {
        return Precedes(b, b->NextToTake, a, a->NextToTake);
    }
    TNode* Takeable() const;
    bool Room() const { return HeldDirectories < Limits.Directories && HeldBytes < Limits.Bytes; }
    std::size_t Take(TNode* parent, TTask* tasks, std::size_t most,
                     std::vector<std::unique_ptr<TNode>>& spare);
    bool TakeLarge(TTask& task, std::vector<std::unique_ptr<TNode>>& spare);
    static void PassTakenEarly(TNode* parent);
    void Requeue(TNode* parent);
    void LeaveLargeQueue(TNode* parent);
    static std::unique_ptr<TNode> SpareNode(std::vector<std::unique_ptr<TNode>>& spare);
    void TakeOne(TNode* parent, TTask& task, std::unique_ptr<TNode> child, std::size_t index);

    // The worker loop (ParallelWalkWorker.cpp).
    void RunWorker(bool spareWorker);
    void Work(bool spareWorker);
    void Read(TTask& task);
    void Publish(TTask& task);
    void CloseWhenDone(TNode* node, TTask& task);
    void RequestStop();
    void WakeAll();

    // A big directory stated by the workers together (ParallelWalkSharedListing.cpp).
    void ReadEntries(const TDirectoryReader& directory, TDirectoryListing& listing);
    void Share(TSharedListing& listing, std::vector<TEntryBatch>& batches);
    // A batch of a shared listing that one worker stats.
    struct TClaim {
        TSharedListing* Listing = nullptr;
        TEntryBatch* Entries = nullptr;
        TDirectoryListing* Result = nullptr;
    };
    bool Claim(TSharedListing& listing, TClaim& claim);
    // Claims a batch when more than `leave` are unclaimed.
    bool ClaimLocked(TSharedListing& listing, TClaim& claim, std::size_t leave) {
        const std::lock_guard lock(Mutex);
        return listing.Batches.size() - listing.NextToClaim > leave && Claim(listing, claim);
    }
    void StatBatch(const TClaim& claim);
    void StopSharing(TSharedListing& listing);

    // The hand-over in walk order (ParallelWalkHandOver.cpp).
    bool Next(TWalkStep& step, const TWaitHook& whileWaiting);
    void Release(const TNode& child);
    bool Await(const TNode* parent, std::size_t index, const TWaitHook& whileWaiting);
    bool AwaitsOneOf(const TTask* tasks, std::size_t count) const {
        if (!ConsumerWaiting.load()) {
            return false;
        }
        const TNode* parent = AwaitedParent.load();
        const std::size_t index = AwaitedIndex.load();
        return std::any_of(tasks, tasks + count, [&](const TTask& task) {
            return task.Parent == parent && task.Child->Index == index;
        });
    }
};
