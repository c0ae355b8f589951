/*
 * Packs a name into sixteen bytes, whose last byte tells the two forms apart: a length up to 15
 * for a name in place, or the mark for one on the heap. Assign builds the new form and View reads
 * either.
 */
#include "tree/NodeName.h"

#include <cstring>
#include <limits>
#include <new>

// On the heap the first eight bytes hold the pointer, the next four the length.
char* TNodeName::HeapData() const {
    char* data = nullptr;
    std::memcpy(&data, bytes_, sizeof data);
    return data;
}

std::uint32_t TNodeName::HeapSize() const {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes_ + sizeof(char*), sizeof size);
    return size;
}

TNodeName::~TNodeName() {
    if (Heap()) {
        delete[] HeapData();
    }
}

void TNodeName::Assign(std::string_view name) {
    // A long name is allocated and copied before the old one is touched, so a failed allocation
    // leaves the old name standing.
    char* data = nullptr;
    if (name.size() > InPlace) {
        if (name.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::bad_alloc();
        }
        data = new char[name.size()];
        std::memcpy(data, name.data(), name.size());
    }
    if (Heap()) {
        delete[] HeapData();
    }
    if (data) {
        const auto size = static_cast<std::uint32_t>(name.size());
        std::memcpy(bytes_, &data, sizeof data);
        std::memcpy(bytes_ + sizeof data, &size, sizeof size);
        bytes_[InPlace] = OnHeap;
    } else {
        if (!name.empty()) {
            // The source may be a view of the name now in place, so the ranges can overlap.
            std::memmove(bytes_, name.data(), name.size());
        }
        // A name of 15 bytes fills bytes 0 to 14 and puts 15 here; an empty one puts 0.
        bytes_[InPlace] = static_cast<unsigned char>(name.size());
    }
}

std::string_view TNodeName::View() const {
    if (Heap()) {
        return {HeapData(), HeapSize()};
    }
    return {reinterpret_cast<const char*>(bytes_), bytes_[InPlace]};
}
