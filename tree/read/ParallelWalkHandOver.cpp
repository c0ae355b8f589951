// Next's side: the listings handed over in walk order, taken without the
// workers' mutex.
#include "tree/read/ParallelWalkShared.h"

#include <chrono>

namespace {

// The longest stretch without a call of the wait hook while Next waits.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

} // namespace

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
