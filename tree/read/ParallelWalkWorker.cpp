// A worker's loop: it takes directories under the mutex, opens and lists them
// outside it, and publishes them for Next.
#include "tree/NameOrder.h"
#include "tree/read/ParallelWalkShared.h"

namespace {

// Directories a worker takes at once.
constexpr std::size_t kBatch = 8;

} // namespace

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
            WaitWhileWarm(lock);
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

void TParallelWalk::TShared::RequestStop() {
    const std::lock_guard lock(Mutex);
    Stop = true;
    WakeAll();
}

// Under the mutex.
void TParallelWalk::TShared::WakeAll() {
    WorkReady.notify_all();
    SparesWake.notify_all();
}
