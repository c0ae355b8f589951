#pragma once

// Small directory trees held in memory for the outline view's tests.

#include "tree/read/MemoryListing.h"

#include <cstdint>
#include <string>
#include <vector>

inline TMemoryDirectory Dir(std::string name, std::vector<std::int64_t> files = {},
                            std::vector<TMemoryDirectory> subdirectories = {}) {
    TMemoryDirectory directory;
    directory.Name = std::move(name);
    directory.FileSizes = std::move(files);
    directory.Subdirectories = std::move(subdirectories);
    return directory;
}

// The drive of most tests, with its rows once the top is expanded:
//
//   c:            10 Kb of its own
//     alpha       with beta (and beta's gamma) and delta
//     omega       with zeta
//     tiny        nothing below
inline TMemoryDirectory SmallDrive() {
    return Dir(
        "c:", {10240},
        {Dir("alpha", {2048}, {Dir("beta", {1024}, {Dir("gamma", {512})}), Dir("delta", {4096})}),
         Dir("omega", {8192}, {Dir("zeta", {8192})}), Dir("tiny")});
}

// A directory of `count` subdirectories named d00000, d00001, ... each with
// one file of `fileSize` bytes.
inline TMemoryDirectory WideDirectory(std::string name, int count, std::int64_t fileSize = 100) {
    TMemoryDirectory directory = Dir(std::move(name));
    directory.Subdirectories.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string child = std::to_string(i);
        child = "d" + std::string(5 - std::min<std::size_t>(5, child.size()), '0') + child;
        directory.Subdirectories.push_back(Dir(child, {fileSize}));
    }
    return directory;
}
