/*
 * Stores node pointers in a single malloc block, with a small header in front that records the
 * capacity; nodes_ points just past that header, or is null when there is no block. Additions
 * compare size_ with the capacity and go through Grow and Resize when the block is full, which may
 * move it and end earlier iterators. The list frees its block but not the nodes in it.
 */
#include "tree/ChildList.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

TChildList::~TChildList() {
    std::free(Header());
}

TChildList::THeader* TChildList::Header() const {
    return nodes_ ? reinterpret_cast<THeader*>(nodes_) - 1 : nullptr;
}

// Realloc of a null header allocates a first block. On failure it leaves the old block alone, and
// nodes_ has not been touched yet, so the list stays whole.
void TChildList::Resize(std::uint32_t capacity) {
    void* resized = std::realloc(Header(), sizeof(THeader) + capacity * sizeof(TOutlineNode*));
    if (!resized) {
        throw std::bad_alloc();
    }
    auto* header = static_cast<THeader*>(resized);
    header->Capacity = capacity;
    nodes_ = reinterpret_cast<TOutlineNode**>(header + 1);
}

void TChildList::Grow() {
    const std::uint32_t capacity = Capacity();
    // Doubling a capacity above 2147483647 would wrap around in 32 bits.
    if (capacity > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::bad_alloc();
    }
    Resize(capacity == 0 ? 1 : 2 * capacity);
}

void TChildList::reserve(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    if (count > Capacity()) {
        Resize(static_cast<std::uint32_t>(count));
    }
}

void TChildList::push_back(TOutlineNode* node) {
    if (size_ == Capacity()) {
        Grow();
    }
    nodes_[size_++] = node;
}

TChildList::iterator TChildList::insert(iterator at, TOutlineNode* node) {
    // The position is taken before Grow, because a moved block makes the iterator useless.
    const std::size_t position = static_cast<std::size_t>(at - nodes_);
    if (size_ == Capacity()) {
        Grow();
    }
    // The ranges overlap, hence memmove: inserting at 1 among 3 children moves 2 pointers.
    std::memmove(nodes_ + position + 1, nodes_ + position,
                 (size_ - position) * sizeof(TOutlineNode*));
    nodes_[position] = node;
    ++size_;
    return nodes_ + position;
}

void TChildList::erase(iterator at) {
    const std::size_t position = static_cast<std::size_t>(at - nodes_);
    std::memmove(at, at + 1, (size_ - position - 1) * sizeof(TOutlineNode*));
    --size_;
}

void TChildList::assign_one(TOutlineNode* node) {
    clear();
    push_back(node);
}

void TChildList::shrink_to_fit() {
    if (size_ == 0) {
        release();
    } else if (size_ < Capacity()) {
        try {
            Resize(size_);
        } catch (const std::bad_alloc&) {
            // The room stays; the list is whole either way.
        }
    }
}

void TChildList::release() {
    std::free(Header());
    nodes_ = nullptr;
    size_ = 0;
}

void TChildList::swap(TChildList& other) noexcept {
    std::swap(nodes_, other.nodes_);
    std::swap(size_, other.size_);
}
