// A directory whose listing runs to more than one batch, stated by idle
// workers together while the worker that lists it goes on listing.
#include "platform/ThreadTimes.h"
#include "tree/read/ParallelWalkShared.h"

#include <chrono>
#include <iterator>

namespace {

// Entries a worker stats at a time in a directory it shares with the others:
// about a millisecond of work, many times the cost of taking them.
constexpr std::size_t kSharedEntries = 256;

} // namespace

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
