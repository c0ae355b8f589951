#pragma once

#include <cstddef>
#include <cstdint>

class TOutlineNode;

// A node's children in twelve bytes: a tree of a million directories holds a
// million of these, most of them empty. The room is kept in front of the
// children, in the same allocation; the count stays with the node, which
// reads it on every step through the rows.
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
    iterator begin() { return nodes_; }
    iterator end() { return nodes_ + size_; }
    const_iterator begin() const { return nodes_; }
    const_iterator end() const { return nodes_ + size_; }
    TOutlineNode* operator[](std::size_t i) const { return nodes_[i]; }
    TOutlineNode*& operator[](std::size_t i) { return nodes_[i]; }
    TOutlineNode* front() const { return nodes_[0]; }
    TOutlineNode* back() const { return nodes_[size_ - 1]; }

    // Raise std::bad_alloc and leave the list as it was when out of memory.
    void push_back(TOutlineNode* node);
    iterator insert(iterator at, TOutlineNode* node);
    // Room for that many children in all, for a builder that knows them.
    void reserve(std::size_t count);
    void erase(iterator at);
    // Keeps the node alone in the list.
    void assign_one(TOutlineNode* node);
    // Gives back the room beyond the children; keeps it when out of memory.
    void shrink_to_fit();
    // Empties the list and gives its memory back.
    void release();
    void clear() { size_ = 0; }
    void swap(TChildList& other) noexcept;

private:
    // In front of the children.
    struct alignas(TOutlineNode*) THeader {
        std::uint32_t Capacity;
    };

    THeader* Header() const;
    std::uint32_t Capacity() const { return nodes_ ? Header()->Capacity : 0; }
    void Resize(std::uint32_t capacity);
    void Grow();

    TOutlineNode** nodes_ = nullptr;
    std::uint32_t size_ = 0;
};
