#include "tree/ChildList.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

TChildList::~TChildList() {
    std::free(data_);
}

void TChildList::Grow() {
    if (capacity_ > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::bad_alloc();
    }
    const std::uint32_t capacity = capacity_ == 0 ? 1 : 2 * capacity_;
    void* grown = std::realloc(data_, capacity * sizeof(TOutlineNode*));
    if (!grown) {
        throw std::bad_alloc();
    }
    data_ = static_cast<TOutlineNode**>(grown);
    capacity_ = capacity;
}

void TChildList::push_back(TOutlineNode* node) {
    if (size_ == capacity_) {
        Grow();
    }
    data_[size_++] = node;
}

TChildList::iterator TChildList::insert(iterator at, TOutlineNode* node) {
    const std::size_t position = static_cast<std::size_t>(at - data_);
    if (size_ == capacity_) {
        Grow();
    }
    std::memmove(data_ + position + 1, data_ + position,
                 (size_ - position) * sizeof(TOutlineNode*));
    data_[position] = node;
    ++size_;
    return data_ + position;
}

void TChildList::erase(iterator at) {
    const std::size_t position = static_cast<std::size_t>(at - data_);
    std::memmove(data_ + position, data_ + position + 1,
                 (size_ - position - 1) * sizeof(TOutlineNode*));
    --size_;
}

void TChildList::assign_one(TOutlineNode* node) {
    clear();
    push_back(node);
}

void TChildList::release() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void TChildList::swap(TChildList& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}
