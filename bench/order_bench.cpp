// Orders of a tree of a million directories (six levels of ten below the
// top, sizes spread), against the read that builds the same tree from
// memory: largest first in file size, then in allocated size (a switch of the
// size mode), then back to the name order. Medians of alternating runs, each
// printed as a ratio of the read's time.

#include "tree/OutlineTree.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

void Fill(TMemoryDirectory& directory, int level, std::uint32_t& serial) {
    for (int i = 0; i < 3; ++i) {
        directory.FileSizes.push_back(
            static_cast<std::int64_t>((serial * 2654435761u + static_cast<unsigned>(i)) % 1000000));
    }
    if (level == 6) {
        return;
    }
    directory.Subdirectories.resize(10);
    for (TMemoryDirectory& child : directory.Subdirectories) {
        char name[16];
        std::snprintf(name, sizeof name, "d%u", (++serial * 2654435761u) % 100000007u);
        child.Name = name;
        Fill(child, level + 1, serial);
    }
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    TMemoryDirectory disk;
    std::uint32_t serial = 0;
    Fill(disk, 0, serial);
    TOutlineTree tree;
    auto read = [&] {
        TDirectoryRead reader(tree);
        TMemoryListing listing(disk);
        reader.ReadListings(listing, "top", 4096);
    };
    read();
    std::printf("directories: %d\n", tree.NodeCount());

    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"read", read},
        {"by file size", [&] { tree.OrderChildren(TChildOrder::Size, smFileSize); }},
        {"by allocated size", [&] { tree.OrderChildren(TChildOrder::Size, smAllocatedSize); }},
        {"by name", [&] { tree.OrderChildren(TChildOrder::Name, smFileSize); }},
    };
    std::map<std::string, std::vector<double>> times;
    for (int run = 0; run < 7; ++run) {
        for (const auto& [name, step] : steps) {
            times[name].push_back(Seconds(step));
        }
    }
    const double peer = Median(times["read"]);
    std::printf("%-20s%14s%14s\n", "step", "median", "/ read");
    for (const auto& [name, step] : steps) {
        const double median = Median(times[name]);
        std::printf("%-20s%12.3f s%14.2f\n", name.c_str(), median, median / peer);
    }
    return 0;
}
