#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

void TStream::ReadBuffer(char* buffer, std::size_t count) {
    while (count > 0) {
        const std::size_t got = Read(buffer, count);
        if (got == 0) {
            throw EStreamError("Stream read error");
        }
        buffer += got;
        count -= got;
    }
}

std::size_t TMemoryStream::Read(char* buffer, std::size_t count) {
    const std::size_t got = std::min(count, bytes_.size() - position_);
    if (got > 0) {
        std::memcpy(buffer, bytes_.data() + position_, got);
        position_ += got;
    }
    return got;
}

void TMemoryStream::Write(const char* data, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (position_ + count > bytes_.size()) {
        bytes_.resize(position_ + count);
    }
    std::memcpy(bytes_.data() + position_, data, count);
    position_ += count;
}
