#include "tree/NodePool.h"

#include "tree/OutlineNode.h"

#include <cstdint>
#include <mutex>
#include <new>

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
// Blocks are aligned to their size, so a slot finds its block from its address.
// An aligned allocation costs the allocator some room of its own; a block of a
// mebibyte keeps that small beside its 13 000 nodes (a quarter of that size
// cost 3 bytes a node).
constexpr std::size_t kBlockBytes = 1024 * 1024;

struct TFreeSlot {
    TFreeSlot* Next;
};

// A block's header, then its slots.
struct alignas(TOutlineNode) TBlock {
    // In the pool's list of blocks with room, while it has some.
    TBlock* Previous = nullptr;
    TBlock* Next = nullptr;
    TFreeSlot* Free = nullptr;
    std::size_t Carved = 0;
    std::size_t Live = 0;
};

constexpr std::size_t kSlotsPerBlock = (kBlockBytes - sizeof(TBlock)) / kSlot;

std::byte* Slot(TBlock* block, std::size_t i) {
    return reinterpret_cast<std::byte*>(block + 1) + i * kSlot;
}

bool HasRoom(const TBlock* block) {
    return block->Free || block->Carved < kSlotsPerBlock;
}

class TPool {
public:
    void* Take() {
        const std::lock_guard lock(mutex_);
        if (!withRoom_) {
            Link(new (::operator new(kBlockBytes, std::align_val_t(kBlockBytes))) TBlock);
            ++blocks_;
        }
        TBlock* block = withRoom_;
        void* slot = nullptr;
        if (block->Free) {
            slot = block->Free;
            block->Free = block->Free->Next;
        } else {
            slot = Slot(block, block->Carved++);
        }
        ++block->Live;
        if (!HasRoom(block)) {
            Unlink(block);
        }
        return slot;
    }

    void Give(void* room) noexcept {
        const std::lock_guard lock(mutex_);
        auto* block = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(room) &
                                                ~std::uintptr_t{kBlockBytes - 1});
        const bool wasFull = !HasRoom(block);
        auto* slot = static_cast<TFreeSlot*>(room);
        slot->Next = block->Free;
        block->Free = slot;
        --block->Live;
        if (wasFull) {
            Link(block);
        }
        // The memory of a freed tree goes back while another one lives; the
        // last block with room stays for the next node.
        if (block->Live == 0 && (block->Previous || block->Next)) {
            Unlink(block);
            block->~TBlock();
            ::operator delete(block, std::align_val_t(kBlockBytes));
            --blocks_;
        }
    }

    std::size_t Blocks() {
        const std::lock_guard lock(mutex_);
        return blocks_;
    }

private:
    void Link(TBlock* block) {
        block->Previous = nullptr;
        block->Next = withRoom_;
        if (withRoom_) {
            withRoom_->Previous = block;
        }
        withRoom_ = block;
    }

    void Unlink(TBlock* block) {
        if (block->Previous) {
            block->Previous->Next = block->Next;
        } else {
            withRoom_ = block->Next;
        }
        if (block->Next) {
            block->Next->Previous = block->Previous;
        }
        block->Previous = block->Next = nullptr;
    }

    std::mutex mutex_;
    TBlock* withRoom_ = nullptr;
    std::size_t blocks_ = 0;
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

std::size_t BlocksHeld() {
    return ROOTLINE_NODE_POOL ? Pool().Blocks() : 0;
}

} // namespace NodePool
