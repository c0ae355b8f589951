#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>

// A file by its device and inode: what its hard links share, so that a file
// of several links counts once.
struct TFileIdentity {
    std::uint64_t Device;
    std::uint64_t Inode;
    bool operator==(const TFileIdentity&) const = default;
};

struct TFileIdentityHash {
    std::size_t operator()(const TFileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
};

using TFilesSeen = std::unordered_set<TFileIdentity, TFileIdentityHash>;
