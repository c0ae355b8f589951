#pragma once

#include <cstddef>
#include <cstdint>

class TOutlineNode;

// A node's children in half the room of a std::vector: a tree of a million
// directories holds a million of these, most of them empty.
class TChildList {
public:
    using iterator = TOutlineNode**;
    using const_iterator = TOutlineNode* const*;

    TChildList() = default;
    ~TChildList();
    TChildList(const TChildList&) = delete;
    TChildList& operator=(const TChildList&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    TOutlineNode* operator[](std::size_t i) const { return data_[i]; }
    TOutlineNode*& operator[](std::size_t i) { return data_[i]; }
    TOutlineNode* front() const { return data_[0]; }
    TOutlineNode* back() const { return data_[size_ - 1]; }

    // Raise std::bad_alloc and leave the list as it was when out of memory.
    void push_back(TOutlineNode* node);
    iterator insert(iterator at, TOutlineNode* node);
    void erase(iterator at);
    // Keeps the node alone in the list.
    void assign_one(TOutlineNode* node);
    // Empties the list and gives its memory back.
    void release();
    void clear() { size_ = 0; }
    void swap(TChildList& other) noexcept;

private:
    void Grow();

    TOutlineNode** data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};
