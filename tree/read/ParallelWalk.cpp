#include "tree/read/ParallelWalk.h"

#include "platform/AddressSpace.h"
#include "platform/OpenFileLimit.h"
#include "platform/ThreadTimes.h"
#include "tree/NameOrder.h"
#include "tree/read/StatGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// More threads than this read no faster from the cache, and each holds memory.
constexpr int kMostThreads = 16;
// Spare workers per worker, for a read that waits on the disk.
constexpr int kSparesPerWorker = 3;
// Of the listings lately read, the share (of 1024) above which the read counts
// as waiting on the disk, and the one below which it no longer does.
constexpr unsigned kColdAbove = 384;
constexpr unsigned kWarmBelow = 128;
// Threads that stat at once while the read waits on the disk: where the
// kernel's processor time per new entry starts to rise with more of them.
constexpr std::ptrdiff_t kMostStatting = 8;
// Directories a worker takes at once.
constexpr std::size_t kBatch = 8;
// Entries a worker stats at a time in a directory it shares with the others:
// about a millisecond of work, many times the cost of taking them.
constexpr std::size_t kSharedEntries = 256;
// The longest stretch without a call of the wait hook while Next waits.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// How long a destroyed walk waits for its workers before it leaves them to
// end by themselves.
constexpr auto kStopGrace = std::chrono::milliseconds(50);
// A task holds its directory and, on the way down to it from the nearest open
// one above, one more; the top and one task are the least a walk needs.
constexpr std::size_t kMostPerTask = 2;
constexpr std::size_t kLeastDescriptors = 1 + kMostPerTask;
// Descriptors made room for before the workers start; a walk that holds more
// grows the table further as it goes.
constexpr std::size_t kMostReserved = 16384;
// An open that finds no descriptor free waits for the walk to give some back,
// twice as long each time, before the read fails: about 2.5 seconds in all.
constexpr int kOpenAttempts = 8;
constexpr auto kFirstDescriptorWait = std::chrono::milliseconds(10);

} // namespace

int DefaultReadThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 2, kMostThreads);
}

// Everything the workers and Next share. The workers take and publish
// directories under one mutex, which nobody holds during a system call. Next
// takes a published listing without the mutex, so it never queues behind the
// workers; it locks only to wait or to wake them.
struct TParallelWalk::TShared {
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

    static bool Precedes(const TNode* a, std::size_t ai, const TNode* b, std::size_t bi);
    static bool QueueLater(const TNode* a, const TNode* b) {
        return Precedes(b, b->NextToTake, a, a->NextToTake);
    }

    void RunWorker(bool spareWorker);
    void Work(bool spareWorker);
    void NoteListing(bool slow);
    void WakeAll();
    std::size_t ActiveWorkers() const {
        return static_cast<std::size_t>(Workers + (Cold.load() ? Spares : 0));
    }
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
    TNode* Takeable() const;
    bool Room() const { return HeldDirectories < Limits.Directories && HeldBytes < Limits.Bytes; }
    bool DescriptorRoom() const { return Descriptors + kMostPerTask <= Limits.Descriptors; }
    void SetDescriptorBudget(std::size_t descriptors);
    void ReleaseDescriptors(std::size_t count);
    TDirectoryReader OpenWaiting(const TDirectoryReader& from, const std::string& name,
                                 TDirectoryReader::TOpenResult& result);
    std::size_t Take(TNode* parent, TTask* tasks, std::size_t most,
                     std::vector<std::unique_ptr<TNode>>& spare);
    bool TakeLarge(TTask& task, std::vector<std::unique_ptr<TNode>>& spare);
    static void PassTakenEarly(TNode* parent);
    void Requeue(TNode* parent);
    void LeaveLargeQueue(TNode* parent);
    static std::unique_ptr<TNode> SpareNode(std::vector<std::unique_ptr<TNode>>& spare);
    void TakeOne(TNode* parent, TTask& task, std::unique_ptr<TNode> child, std::size_t index);
    void Read(TTask& task);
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
    void Publish(TTask& task);
    void CloseWhenDone(TNode* node, TTask& task);
    void RequestStop();
    bool Next(TWalkStep& step, const TWaitHook& whileWaiting);
    void Release(const TNode& child);
    bool Await(const TNode* parent, std::size_t index, const TWaitHook& whileWaiting);
};

// Whether subdirectory `ai` of `a` comes before subdirectory `bi` of `b` in
// the walk (pre-order).
bool TParallelWalk::TShared::Precedes(const TNode* a, std::size_t ai, const TNode* b,
                                      std::size_t bi) {
    bool bLifted = false;
    while (a->Depth > b->Depth) {
        ai = a->Index;
        a = a->Parent;
    }
    while (b->Depth > a->Depth) {
        bi = b->Index;
        b = b->Parent;
        bLifted = true;
    }
    if (a == b) {
        // Equal positions: one lies below the other, and the one above comes first.
        return ai != bi ? ai < bi : bLifted;
    }
    while (a->Parent != b->Parent) {
        a = a->Parent;
        b = b->Parent;
    }
    return a->Index < b->Index;
}

TParallelWalk::TShared::TNode* TParallelWalk::TShared::Takeable() const {
    if (Queue.empty()) {
        return nullptr;
    }
    TNode* first = Queue.front();
    const bool room = Room();
    const bool awaited =
        ConsumerWaiting && first == AwaitedParent && first->NextToTake == AwaitedIndex;
    return (room || awaited) && DescriptorRoom() ? first : nullptr;
}

// Takes up to `most` subdirectories of the directory at the front, the first
// one always (Takeable allowed it), the others while the limits and the
// descriptors leave room.
// The parent stays at the front meanwhile: nothing below the subdirectories
// just taken is known yet. Nodes come from `spare`, made outside the mutex.
std::size_t TParallelWalk::TShared::Take(TNode* parent, TTask* tasks, std::size_t most,
                                         std::vector<std::unique_ptr<TNode>>& spare) {
    std::pop_heap(Queue.begin(), Queue.end(), QueueLater);
    std::size_t taken = 0;
    const std::size_t count = parent->SubdirectoryNames.size();
    PassTakenEarly(parent);
    while (parent->NextToTake < count &&
           (taken == 0 || (taken < most && Room() && DescriptorRoom()))) {
        TakeOne(parent, tasks[taken++], SpareNode(spare), parent->NextToTake++);
        PassTakenEarly(parent);
    }
    if (parent->NextToTake < count) {
        std::push_heap(Queue.begin(), Queue.end(), QueueLater);
    } else {
        Queue.pop_back();
        LeaveLargeQueue(parent);
    }
    return taken;
}

// The next large subdirectory not yet taken, out of order; false when none is
// left.
bool TParallelWalk::TShared::TakeLarge(TTask& task, std::vector<std::unique_ptr<TNode>>& spare) {
    while (!LargeQueue.empty()) {
        TNode* parent = LargeQueue.back();
        while (parent->LargeLookedAt < parent->Large.size()) {
            const std::uint32_t index = parent->Large[parent->LargeLookedAt++];
            if (index >= parent->NextToTake) {
                parent->TakenEarly.push_back(index);
                TakeOne(parent, task, SpareNode(spare), index);
                if (parent->LargeLookedAt == parent->Large.size()) {
                    LeaveLargeQueue(parent);
                }
                if (index == parent->NextToTake) {
                    Requeue(parent);
                }
                return true;
            }
        }
        LeaveLargeQueue(parent);
    }
    return false;
}

// A directory's place in Queue is that of its next subdirectory to take: when
// that one was taken early, the place moves on (or the directory leaves), or
// it would keep the directory at the front ahead of the one Next waits for.
// Rare enough to rebuild the heap.
void TParallelWalk::TShared::Requeue(TNode* parent) {
    PassTakenEarly(parent);
    if (parent->NextToTake == parent->SubdirectoryNames.size()) {
        Queue.erase(std::find(Queue.begin(), Queue.end(), parent));
        LeaveLargeQueue(parent);
    }
    std::make_heap(Queue.begin(), Queue.end(), QueueLater);
}

void TParallelWalk::TShared::PassTakenEarly(TNode* parent) {
    while (parent->TakenEarlyPassed < parent->TakenEarly.size() &&
           parent->TakenEarly[parent->TakenEarlyPassed] == parent->NextToTake) {
        ++parent->TakenEarlyPassed;
        ++parent->NextToTake;
    }
}

// Also when its subdirectories are all taken in order: Next may free it then.
void TParallelWalk::TShared::LeaveLargeQueue(TNode* parent) {
    if (parent->InLargeQueue) {
        parent->InLargeQueue = false;
        LargeQueue.erase(std::find(LargeQueue.begin(), LargeQueue.end(), parent));
    }
}

std::unique_ptr<TParallelWalk::TShared::TNode>
TParallelWalk::TShared::SpareNode(std::vector<std::unique_ptr<TNode>>& spare) {
    if (spare.empty()) {
        return std::make_unique<TNode>();
    }
    std::unique_ptr<TNode> node = std::move(spare.back());
    spare.pop_back();
    return node;
}

void TParallelWalk::TShared::TakeOne(TNode* parent, TTask& task, std::unique_ptr<TNode> child,
                                     std::size_t index) {
    --Untaken;
    child->Parent = parent;
    child->Index = static_cast<std::uint32_t>(index);
    child->Depth = parent->Depth + 1;
    child->Name = std::move(parent->SubdirectoryNames[index]);
    task = TTask{};
    task.Parent = parent;
    task.Child = child.get();
    parent->Subdirectories[index].store(child.release(), std::memory_order_release);
    ++HeldDirectories;

    if (parent == &Sentinel) {
        TopNode = task.Child;
        task.Directory = std::move(Top);
        task.Descriptors = 1;
        Descriptors += task.Descriptors;
        return;
    }
    // A directory closed to save descriptors is reached again by name from
    // the nearest open one above; the top stays open for that.
    TNode* opener = parent;
    std::vector<TNode*> below;
    while (!opener->Directory.IsOpen()) {
        if (opener == TopNode) {
            task.Lost = true;
            return;
        }
        below.push_back(opener);
        opener = opener->Parent;
    }
    ++opener->Users;
    task.Opener = opener;
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        task.Hops.push_back({(*it)->Name, (*it)->Device, (*it)->Inode});
    }
    task.Descriptors = below.empty() ? 1 : kMostPerTask;
    Descriptors += task.Descriptors;
}

void TParallelWalk::TShared::Read(TTask& task) {
    using TOpenResult = TDirectoryReader::TOpenResult;
    if (task.Lost) {
        task.Result = TOpenResult::NotFound;
        return;
    }
    if (Stop.load(std::memory_order_relaxed)) {
        return;
    }
    if (task.Parent == &Sentinel) {
        task.Result = task.Directory.IsOpen() ? TOpenResult::Opened : TOpenResult::Failed;
    } else {
        const TDirectoryReader* from = &task.Opener->Directory;
        TDirectoryReader hop;
        for (const TTask::THop& step : task.Hops) {
            TOpenResult result{};
            TDirectoryReader next = OpenWaiting(*from, step.Name, result);
            // Moved or replaced meanwhile: what lay below it cannot be found again.
            if (result != TOpenResult::Opened || next.Device() != step.Device ||
                next.Inode() != step.Inode) {
                task.Result = TOpenResult::NotFound;
                return;
            }
            hop = std::move(next);
            from = &hop;
        }
        task.Directory = OpenWaiting(*from, task.Child->Name, task.Result);
    }
    if (task.Result == TOpenResult::Opened) {
        ReadEntries(task.Directory, task.Listing);
        std::vector<std::string>& names = task.Listing.Subdirectories;
        std::sort(names.begin(), names.end(), NameLess);
        task.Slots = std::vector<std::atomic<TNode*>>(names.size());
        task.ListingBytes = task.Listing.FileSizes.size() * sizeof(std::int64_t) +
                            task.Listing.SparseFiles.size() * sizeof(TSparseFile) +
                            task.Listing.LinkedFiles.size() * sizeof(TLinkedFile) +
                            task.Listing.Files.size() * sizeof(TFileEntry);
        for (const TFileEntry& file : task.Listing.Files) {
            task.ListingBytes += file.Name.size();
        }
        for (const std::string& name : names) {
            task.ListingBytes += sizeof(std::string) + name.size();
        }
        for (const std::string& name : task.Listing.LargeSubdirectories) {
            const auto found = std::lower_bound(names.begin(), names.end(), name, NameLess);
            if (found != names.end() && *found == name) {
                task.Large.push_back(static_cast<std::uint32_t>(found - names.begin()));
            }
        }
        task.Listing.LargeSubdirectories.clear();
        std::sort(task.Large.begin(), task.Large.end());
    }
    if (task.Listing.ReadError == 0) {
        task.Listing.ReadError = task.Directory.ReadError();
    }
}

// Lists a directory and stats its entries. A small one is read alone; as soon
// as a part of it gives more than one batch, the other workers are asked to
// help with that part and the rest.
void TParallelWalk::TShared::ReadEntries(const TDirectoryReader& directory,
                                         TDirectoryListing& listing) {
    TSharedListing shared;
    shared.Directory = &directory;
    // Whatever happens, no helper is left with a batch of this frame's listing.
    struct TFinish {
        TShared& Walk;
        TSharedListing& Listing;
        ~TFinish() { Walk.StopSharing(Listing); }
    } finish{*this, shared};

    std::vector<TEntryBatch> batches;
    const auto start = std::chrono::steady_clock::now();
    const TThreadTimes before = ThreadTimes();
    bool first = true;
    while (!Stop.load(std::memory_order_relaxed) &&
           directory.ReadEntries(batches, kSharedEntries)) {
        // A long listing takes long from the cache too; only a short one
        // tells. A thread spinning on a lock or waiting its turn on a busy
        // machine takes long as well, but was not waiting for the disk.
        if (first && batches.size() <= 1) {
            NoteListing(BlockedSince(start, before) >= Limits.SlowListing);
        }
        first = false;
        if (shared.Batches.empty() && batches.size() <= 1) {
            const TStatGate::THold hold(Gate, Cold.load(std::memory_order_relaxed));
            for (const TEntryBatch& batch : batches) {
                directory.StatEntries(batch, listing, &Stop);
            }
        } else {
            Share(shared, batches);
            // Listing goes on while the others stat; the lister stats too
            // only when more batches wait than they can take.
            TClaim claim;
            while (ClaimLocked(shared, claim, 2 * ActiveWorkers())) {
                StatBatch(claim);
            }
        }
        batches.clear();
    }
    TClaim claim;
    while (ClaimLocked(shared, claim, 0)) {
        StatBatch(claim);
    }
    StopSharing(shared);
    for (TDirectoryListing& part : shared.Listings) {
        auto append = [](auto& into, auto& from) {
            into.insert(into.end(), std::make_move_iterator(from.begin()),
                        std::make_move_iterator(from.end()));
        };
        append(listing.FileSizes, part.FileSizes);
        append(listing.SparseFiles, part.SparseFiles);
        append(listing.LinkedFiles, part.LinkedFiles);
        append(listing.Files, part.Files);
        append(listing.MountPoints, part.MountPoints);
        append(listing.Subdirectories, part.Subdirectories);
        if (part.ReadError != 0) {
            listing.ReadError = part.ReadError;
        }
    }
}

void TParallelWalk::TShared::Share(TSharedListing& listing, std::vector<TEntryBatch>& batches) {
    const std::lock_guard lock(Mutex);
    for (TEntryBatch& batch : batches) {
        listing.Batches.push_back(std::move(batch));
        listing.Listings.emplace_back();
    }
    if (!listing.Offered) {
        listing.Offered = true;
        Sharing.push_back(&listing);
    }
    if (Sleeping > 0) {
        WorkReady.notify_all();
    }
}

// Under the mutex. The batch is found here: the deques may grow meanwhile.
bool TParallelWalk::TShared::Claim(TSharedListing& listing, TClaim& claim) {
    if (listing.NextToClaim == listing.Batches.size()) {
        return false;
    }
    const std::size_t batch = listing.NextToClaim++;
    claim = {&listing, &listing.Batches[batch], &listing.Listings[batch]};
    ++listing.Busy;
    if (listing.NextToClaim == listing.Batches.size() && listing.Offered) {
        listing.Offered = false;
        Sharing.erase(std::find(Sharing.begin(), Sharing.end(), &listing));
    }
    return true;
}

// Without the mutex, which it takes when done.
void TParallelWalk::TShared::StatBatch(const TClaim& claim) {
    struct TDone {
        TShared& Walk;
        TSharedListing& Listing;
        ~TDone() {
            const std::lock_guard lock(Walk.Mutex);
            if (--Listing.Busy == 0) {
                Walk.BatchesDone.notify_all();
            }
        }
    } done{*this, *claim.Listing};
    const TStatGate::THold hold(Gate, Cold.load(std::memory_order_relaxed));
    claim.Listing->Directory->StatEntries(*claim.Entries, *claim.Result, &Stop);
    *claim.Entries = TEntryBatch{};
}

// Withdraws what nobody has claimed and waits for the helpers still at work.
void TParallelWalk::TShared::StopSharing(TSharedListing& listing) {
    if (listing.Batches.empty()) {
        return; // never shared
    }
    std::unique_lock lock(Mutex);
    if (listing.Offered) {
        listing.Offered = false;
        Sharing.erase(std::find(Sharing.begin(), Sharing.end(), &listing));
    }
    BatchesDone.wait(lock, [&] { return listing.Busy == 0; });
}

void TParallelWalk::TShared::CloseWhenDone(TNode* node, TTask& task) {
    if (node != TopNode && node->Directory.IsOpen() && node->Unopened == 0 && node->Users == 0) {
        task.Closing.push_back(std::move(node->Directory));
        --OpenDirectories;
    }
}

void TParallelWalk::TShared::Publish(TTask& task) {
    using TOpenResult = TDirectoryReader::TOpenResult;
    TNode* parent = task.Parent;
    TNode* child = task.Child;
    const std::size_t index = child->Index;
    --parent->Unopened;
    if (task.Opener) {
        --task.Opener->Users;
        CloseWhenDone(task.Opener, task);
    }
    CloseWhenDone(parent, task);

    // Gone since it was listed, or a mount point: no node. A directory that
    // cannot be opened is a node without entries.
    if (task.Result == TOpenResult::NotFound || task.Result == TOpenResult::OtherDevice) {
        child->State.store(TNode::TState::Gone, std::memory_order_release);
    } else {
        child->Device = task.Directory.Device();
        child->Inode = task.Directory.Inode();
        child->SubdirectoryNames = std::move(task.Listing.Subdirectories);
        task.Listing.Subdirectories.clear();
        child->Listing = std::move(task.Listing);
        const std::size_t count = child->SubdirectoryNames.size();
        child->Subdirectories = std::move(task.Slots);
        child->Unopened = count;
        child->ListingBytes = task.ListingBytes;
        HeldBytes += task.ListingBytes;
        const std::size_t mostOpen =
            child == TopNode ? OpenDirectories + 1 : Limits.OpenDirectories;
        if (count > 0 && task.Directory.IsOpen() && OpenDirectories < mostOpen) {
            child->Directory = std::move(task.Directory);
            task.Kept = true;
            ++OpenDirectories;
        }
        if (!task.Large.empty()) {
            child->Large = std::move(task.Large);
            child->InLargeQueue = true;
            LargeQueue.push_back(child);
        }
        if (count > 0) {
            Untaken += count;
            Queue.push_back(child);
            std::push_heap(Queue.begin(), Queue.end(), QueueLater);
            if (Sleeping > 0) {
                WorkReady.notify_one();
            }
        }
        child->State.store(TNode::TState::Listed, std::memory_order_release);
    }
    // From here on Next may hand the child over and free it, and the parent after it.
    if (ConsumerWaiting && AwaitedParent == parent && AwaitedIndex == index) {
        ListingReady.notify_one();
    }
}

void TParallelWalk::TShared::Work(bool spareWorker) {
    std::vector<TTask> tasks(kBatch);
    std::vector<std::unique_ptr<TNode>> spare;
    auto makeSpare = [&spare] {
        while (spare.size() < kBatch) {
            spare.push_back(std::make_unique<TNode>());
        }
    };
    // A spare worker that never joins in holds no nodes.
    if (!spareWorker) {
        makeSpare();
    }
    std::unique_lock lock(Mutex);
    while (!Stop.load()) {
        if (spareWorker && !Cold.load()) {
            // A wake meant for a worker is passed on.
            if (Sleeping > 0 && (Takeable() || !Sharing.empty())) {
                WorkReady.notify_one();
            }
            SparesWake.wait(lock, [this] { return Stop.load() || Cold.load(); });
            continue;
        }
        // A big directory being read comes first: the walk waits for it.
        TClaim claim;
        if (!Sharing.empty() && Claim(*Sharing.front(), claim)) {
            lock.unlock();
            StatBatch(claim);
            lock.lock();
            continue;
        }
        // A few directories at a time, so the mutex is taken less often, but
        // no more than a fair share of those known, so that none waits for
        // another worker while the others are idle.
        const std::size_t share = std::clamp<std::size_t>(Untaken / ActiveWorkers(), 1, kBatch);
        std::size_t taken = 0;
        while (taken < share) {
            if (!LargeQueue.empty() && Room() && DescriptorRoom() &&
                TakeLarge(tasks[taken], spare)) {
                ++taken;
                continue;
            }
            TNode* parent = Takeable();
            if (!parent) {
                break;
            }
            taken += Take(parent, &tasks[taken], share - taken, spare);
        }
        if (taken == 0) {
            if (!Queue.empty()) {
                WindowFull = true;
                DescriptorsShort = DescriptorsShort || !DescriptorRoom();
            }
            ++Sleeping;
            WorkReady.wait(lock);
            --Sleeping;
            continue;
        }
        // More is waiting: wake another worker to share it.
        if (Sleeping > 0 && Takeable()) {
            WorkReady.notify_one();
        }
        lock.unlock();
        std::size_t published = 0;
        for (std::size_t i = 0; i < taken; ++i) {
            Read(tasks[i]);
            // Handed over early when nobody else holds the mutex, and
            // surely when Next waits for one of them.
            if (lock.try_lock() ||
                (AwaitsOneOf(&tasks[published], i + 1 - published) && (lock.lock(), true))) {
                while (published <= i) {
                    Publish(tasks[published++]);
                }
                lock.unlock();
            }
        }
        if (published < taken) {
            lock.lock();
            while (published < taken) {
                Publish(tasks[published++]);
            }
            lock.unlock();
        }
        // Descriptors are closed and memory is freed outside the mutex.
        std::size_t closed = 0;
        for (std::size_t i = 0; i < taken; ++i) {
            closed += tasks[i].Descriptors - (tasks[i].Kept ? 1 : 0) + tasks[i].Closing.size();
            tasks[i] = TTask{};
        }
        makeSpare();
        lock.lock();
        ReleaseDescriptors(closed);
    }
}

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

// Under the mutex.
void TParallelWalk::TShared::WakeAll() {
    WorkReady.notify_all();
    SparesWake.notify_all();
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

TParallelWalk::TParallelWalk(TDirectoryReader top, int threads, TWaitHook whileWaiting,
                             TReadAheadLimits limits)
    : shared_(std::make_shared<TShared>()), whileWaiting_(std::move(whileWaiting)) {
    TShared& shared = *shared_;
    // The rest of the process keeps half of the descriptors free now; the
    // top is open already.
    if (limits.Descriptors == 0) {
        limits.Descriptors = 1 + FreeFileDescriptors() / 2;
    }
    limits.Directories = std::max<std::size_t>(limits.Directories, 1);
    shared.Limits = limits;
    shared.SetDescriptorBudget(limits.Descriptors);
    // A worker holds one directory at least; more of them would only wait.
    const int most = static_cast<int>(std::min<std::size_t>(shared.Limits.Descriptors / 2, 1024));
    threads = std::clamp<int>(threads, 1, most);
    const int spares = std::min(threads * kSparesPerWorker, most - threads);
    ReserveFileDescriptors(std::min(limits.Descriptors, kMostReserved));
    shared.Top = std::move(top);
    shared.Sentinel.SubdirectoryNames.emplace_back();
    shared.Sentinel.Subdirectories = std::vector<std::atomic<TShared::TNode*>>(1);
    shared.Sentinel.Unopened = 1;
    shared.Queue.push_back(&shared.Sentinel);
    shared.Untaken = 1;
    shared.Frames.push_back({&shared.Sentinel, 0});

    // Under a limit of address space, threads that started might find no
    // memory for their heaps in the middle of the read.
    const int room = ThreadsWithRoom(threads + spares);
    StartWorkers(std::min(threads, room), std::max(0, room - threads));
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

void TParallelWalk::TShared::RunWorker(bool spareWorker) {
    try {
        Work(spareWorker);
    } catch (...) {
        const std::lock_guard lock(Mutex);
        if (!Failure) {
            Failure = std::current_exception();
        }
        Stop = true;
        ListingReady.notify_all();
        WakeAll();
    }
    const std::lock_guard lock(Mutex);
    --Running;
    WorkersEnded.notify_all();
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

void TParallelWalk::TShared::RequestStop() {
    const std::lock_guard lock(Mutex);
    Stop = true;
    WakeAll();
}

bool TParallelWalk::TShared::Next(TWalkStep& step, const TWaitHook& whileWaiting) {
    for (;;) {
        // Listings cut short by the stop are never handed over.
        if (Stop.load()) {
            const std::lock_guard lock(Mutex);
            if (Failure) {
                std::rethrow_exception(Failure);
            }
            return false;
        }
        if (Frames.empty()) {
            return false;
        }
        TFrame& frame = Frames.back();
        TNode* node = frame.Node;
        if (frame.Next == node->Subdirectories.size()) {
            Frames.pop_back();
            if (node == &Sentinel) {
                return false;
            }
            delete node->Parent->Subdirectories[node->Index].exchange(nullptr);
            step.Kind = TWalkStep::TKind::Leave;
            step.Name.clear();
            step.Listing = TDirectoryListing{};
            return true;
        }
        std::atomic<TNode*>& slot = node->Subdirectories[frame.Next];
        TNode* child = slot.load(std::memory_order_acquire);
        const auto state =
            child ? child->State.load(std::memory_order_acquire) : TNode::TState::Reading;
        if (state == TNode::TState::Reading) {
            if (!Await(node, frame.Next, whileWaiting)) {
                return false;
            }
            continue;
        }
        ++frame.Next;
        Release(*child);
        if (state == TNode::TState::Gone) {
            delete slot.exchange(nullptr);
            continue;
        }
        step.Kind = TWalkStep::TKind::Enter;
        step.Name = node == &Sentinel ? std::string() : child->Name;
        step.Listing = std::move(child->Listing);
        step.SubdirectoryCount = child->Subdirectories.size();
        Frames.push_back({child, 0});
        return true;
    }
}

// Takes a handed-over directory out of the read-ahead window. Workers held
// back by the limits wake when a good part is free again, not at every one.
void TParallelWalk::TShared::Release(const TNode& child) {
    const std::size_t directories = HeldDirectories.fetch_sub(1) - 1;
    const std::size_t bytes = HeldBytes.fetch_sub(child.ListingBytes) - child.ListingBytes;
    if (!WindowFull.load() || directories > Limits.Directories / 4 * 3 ||
        bytes > Limits.Bytes / 4 * 3) {
        return;
    }
    const std::lock_guard lock(Mutex);
    if (WindowFull) {
        WindowFull = false;
        WorkReady.notify_all();
    }
}

// Waits for subdirectory `index` of `parent` up to one slice; then the hook
// runs, without the mutex. False when the walk is to stop.
bool TParallelWalk::TShared::Await(const TNode* parent, std::size_t index,
                                   const TWaitHook& whileWaiting) {
    std::unique_lock lock(Mutex);
    ConsumerWaiting = true;
    AwaitedParent = parent;
    AwaitedIndex = index;
    // A worker held back by the limits may take it now.
    if (Sleeping > 0) {
        WorkReady.notify_one();
    }
    const bool ready = ListingReady.wait_for(lock, kWaitSlice, [&] {
        const TNode* child = parent->Subdirectories[index].load();
        return Failure || (child && child->State != TNode::TState::Reading);
    });
    ConsumerWaiting = false;
    if (ready || !whileWaiting) {
        return true;
    }
    lock.unlock();
    const bool keepGoing = whileWaiting();
    lock.lock();
    if (!keepGoing) {
        Stop = true;
        WakeAll();
    }
    return keepGoing;
}
