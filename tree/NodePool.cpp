#include "tree/NodePool.h"

#include "tree/OutlineNode.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

// The address sanitizer sees every node as an allocation of its own only
// without the pool.
#if defined(__SANITIZE_ADDRESS__)
#define ROOTLINE_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROOTLINE_NODE_POOL 0
#endif
#endif
#ifndef ROOTLINE_NODE_POOL
#define ROOTLINE_NODE_POOL 1
#endif

namespace {

constexpr std::size_t kSlot = sizeof(TOutlineNode);
constexpr std::size_t kSlotsPerBlock = 4096;

struct TFreeSlot {
    TFreeSlot* Next;
};

class TPool {
public:
    void* Take() {
        const std::lock_guard lock(mutex_);
        if (free_) {
            TFreeSlot* slot = free_;
            free_ = slot->Next;
            ++live_;
            return slot;
        }
        if (next_ == end_) {
            NewBlock();
        }
        void* slot = next_;
        next_ += kSlot;
        ++live_;
        return slot;
    }

    void Give(void* room) noexcept {
        const std::lock_guard lock(mutex_);
        auto* slot = static_cast<TFreeSlot*>(room);
        slot->Next = free_;
        free_ = slot;
        if (--live_ == 0) {
            ReleaseBlocks();
        }
    }

private:
    void NewBlock() {
        blocks_.reserve(blocks_.size() + 1);
        auto* block = static_cast<std::byte*>(
            ::operator new(kSlot* kSlotsPerBlock, std::align_val_t(alignof(TOutlineNode))));
        blocks_.push_back(block);
        next_ = block;
        end_ = block + kSlot * kSlotsPerBlock;
    }

    void ReleaseBlocks() noexcept {
        for (std::byte* block : blocks_) {
            ::operator delete(block, std::align_val_t(alignof(TOutlineNode)));
        }
        blocks_.clear();
        blocks_.shrink_to_fit();
        free_ = nullptr;
        next_ = end_ = nullptr;
    }

    std::mutex mutex_;
    std::vector<std::byte*> blocks_;
    // Slots given back, and the untouched rest of the newest block.
    TFreeSlot* free_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t live_ = 0;
};

// Never destroyed: a node may go after main has returned.
TPool& Pool() {
    static TPool* pool = new TPool;
    return *pool;
}

} // namespace

namespace NodePool {

void* Take(std::size_t size) {
    if (ROOTLINE_NODE_POOL && size == kSlot) {
        return Pool().Take();
    }
    return ::operator new(size);
}

void Give(void* room, std::size_t size) noexcept {
    if (ROOTLINE_NODE_POOL && size == kSlot) {
        Pool().Give(room);
        return;
    }
    ::operator delete(room);
}

} // namespace NodePool
