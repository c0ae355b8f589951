// Which directories the workers take: the first in the walk among those not
// taken, within the read-ahead limits, and large ones as soon as they are known.
#include "tree/read/ParallelWalkShared.h"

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
