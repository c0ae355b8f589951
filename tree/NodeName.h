#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A directory's name in half the room of a std::string: up to 15 bytes in
// place, a longer one in a single allocation of its exact length.
class TNodeName {
public:
    TNodeName() = default;
    ~TNodeName();
    TNodeName(const TNodeName&) = delete;
    TNodeName& operator=(const TNodeName&) = delete;

    // Raises std::bad_alloc and keeps the old name when out of memory.
    void Assign(std::string_view name);
    std::string_view View() const;

private:
    static constexpr std::size_t InPlace = 15;
    // The last byte: the length of a name in place, or OnHeap.
    static constexpr unsigned char OnHeap = 0xff;

    bool Heap() const { return bytes_[InPlace] == OnHeap; }
    char* HeapData() const;
    std::uint32_t HeapSize() const;

    alignas(8) unsigned char bytes_[16] = {};
};
