// The tree's operations on synthetic trees of about 10 000, 100 000 and
// 1 000 000 directories, all six levels deep below the top with at most ten
// subdirectories each, so that the single lookups meet trees of bounded fanout
// and depth whatever their size. Where a plain method computes the same (a
// walk over the rows, inserting each subdirectory in its sorted place) it runs
// as a peer, and the end of the output gives each peer's time as a multiple.

#include "tests/tree/PlainOutline.h"
#include "tree/OutlineTree.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Subdirectories per level for each size.
const std::map<std::int64_t, std::array<int, 6>> kFanouts = {
    {10000, {5, 5, 5, 4, 4, 4}},
    {100000, {7, 7, 7, 7, 6, 6}},
    {1000000, {10, 10, 10, 10, 10, 10}},
};

void Fill(TMemoryDirectory& directory, const std::array<int, 6>& fanouts, std::size_t level,
          std::uint32_t& serial) {
    for (int i = 0; i < 3; ++i) {
        directory.FileSizes.push_back((serial * 2654435761u + static_cast<unsigned>(i)) % 1000000);
    }
    if (level == fanouts.size()) {
        return;
    }
    directory.Subdirectories.resize(static_cast<std::size_t>(fanouts[level]));
    for (TMemoryDirectory& child : directory.Subdirectories) {
        // Names in no particular order, as a platform lists them.
        char name[16];
        std::snprintf(name, sizeof name, "d%u", (++serial * 2654435761u) % 100000007u);
        child.Name = name;
        Fill(child, fanouts, level + 1, serial);
    }
}

const TMemoryDirectory& SyntheticTree(std::int64_t size) {
    static std::map<std::int64_t, std::unique_ptr<TMemoryDirectory>> trees;
    auto& tree = trees[size];
    if (!tree) {
        tree = std::make_unique<TMemoryDirectory>();
        std::uint32_t serial = 0;
        Fill(*tree, kFanouts.at(size), 0, serial);
    }
    return *tree;
}

void ReadInto(TOutlineTree& tree, std::int64_t size) {
    TDirectoryRead read(tree);
    TMemoryListing listing(SyntheticTree(size));
    read.ReadListings(listing, "top", 4096);
}

// A read, every node expanded, and every index numbered once.
void ReadExpanded(TOutlineTree& tree, std::int64_t size) {
    ReadInto(tree, size);
    tree.TopNode()->ExpandAll();
    tree.NodeCount();
}

void FullRead(benchmark::State& state) {
    TOutlineTree tree;
    for (auto _ : state) {
        ReadInto(tree, state.range(0));
    }
    state.SetComplexityN(tree.NodeCount());
}

// One directory with that many subdirectories, listed in no particular order:
// they are sorted once, not inserted one by one into their places.
void WideDirectory(benchmark::State& state) {
    TMemoryDirectory wide;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d%u", static_cast<unsigned>(i * 2654435761u));
        wide.Subdirectories.push_back({name, {1}, {}, {}, {}});
    }
    TOutlineTree tree;
    for (auto _ : state) {
        TDirectoryRead read(tree);
        TMemoryListing listing(wide);
        read.ReadListings(listing, "top", 4096);
    }
    state.SetComplexityN(state.range(0));
}

// The same directory read by inserting each subdirectory in its sorted place as
// it is listed.
void WideDirectorySortedInserts(benchmark::State& state) {
    TMemoryDirectory wide;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d%u", static_cast<unsigned>(i * 2654435761u));
        wide.Subdirectories.push_back({name, {1}, {}, {}, {}});
    }
    for (auto _ : state) {
        TOutlineTree tree;
        tree.BeginTreeUpdate();
        PlainScanDirectory(tree, tree.AddChildAt(0, "top"), wide, 4096);
        tree.EndTreeUpdate();
    }
    state.SetComplexityN(state.range(0));
}

void ExpandAll(benchmark::State& state) {
    TOutlineTree tree;
    ReadInto(tree, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tree.TopNode()->SetExpanded(false);
        state.ResumeTiming();
        tree.TopNode()->ExpandAll();
    }
    state.SetComplexityN(tree.NodeCount());
}

void ClearTree(benchmark::State& state) {
    TOutlineTree tree;
    std::int32_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReadInto(tree, state.range(0));
        nodes = tree.NodeCount();
        state.ResumeTiming();
        tree.ClearTree();
    }
    state.SetComplexityN(nodes);
}

// The lookups of the last row of a fully expanded tree.
template <typename Lookup> void LastRowLookup(benchmark::State& state, Lookup lookup) {
    TOutlineTree tree;
    ReadExpanded(tree, state.range(0));
    const std::int32_t last = tree.NodeCount();
    TOutlineNode* lastNode = tree.NodeAt(last);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(tree, last, lastNode));
    }
    state.SetComplexityN(last);
}

void NodeAt(benchmark::State& state) {
    LastRowLookup(state, [](TOutlineTree& tree, std::int32_t last, TOutlineNode*) {
        return tree.NodeAt(last);
    });
}

void GetIndex(benchmark::State& state) {
    LastRowLookup(state,
                  [](TOutlineTree&, std::int32_t, TOutlineNode* node) { return node->GetIndex(); });
}

void VisibleNode(benchmark::State& state) {
    LastRowLookup(state, [](TOutlineTree& tree, std::int32_t last, TOutlineNode*) {
        return tree.TopNode()->VisibleNode(last - 1);
    });
}

void VisibleRowOf(benchmark::State& state) {
    LastRowLookup(state, [](TOutlineTree& tree, std::int32_t, TOutlineNode* node) {
        std::int32_t counter = 0;
        tree.RootNode()->VisibleRowOf(node, counter);
        return counter;
    });
}

void PlainVisibleRowOf(benchmark::State& state) {
    LastRowLookup(state, [](TOutlineTree& tree, std::int32_t, TOutlineNode* node) {
        std::int32_t counter = 0;
        PlainVisibleRowOf(tree.RootNode(), node, counter);
        return counter;
    });
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

void LookupSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);
}

} // namespace

BENCHMARK(FullRead)->Apply(Sizes)->Complexity(benchmark::oN);
BENCHMARK(WideDirectory)->Apply(Sizes)->Complexity(benchmark::oNLogN);
BENCHMARK(ExpandAll)->Apply(Sizes)->Complexity(benchmark::oN);
BENCHMARK(ClearTree)->Apply(Sizes)->Complexity(benchmark::oN);
BENCHMARK(NodeAt)->Apply(LookupSizes)->Complexity(benchmark::o1);
BENCHMARK(GetIndex)->Apply(LookupSizes)->Complexity(benchmark::o1);
BENCHMARK(VisibleNode)->Apply(LookupSizes)->Complexity(benchmark::o1);
BENCHMARK(VisibleRowOf)->Apply(LookupSizes)->Complexity(benchmark::o1);

// Quadratic: only the smallest size.
BENCHMARK(WideDirectorySortedInserts)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainVisibleRowOf)->Apply(LookupSizes);

namespace {

// The console output, then each peer's time as a multiple of the tree's own.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> peers[] = {
            {"VisibleRowOf", "PlainVisibleRowOf"},
            {"WideDirectory", "WideDirectorySortedInserts"},
        };
        std::printf("\n%-28s%-28s%10s%12s\n", "operation", "peer", "size", "peer / own");
        for (const auto& [own, peer] : peers) {
            for (const auto& [name, time] : times_) {
                const std::string prefix = std::string(own) + "/";
                if (name.rfind(prefix, 0) != 0) {
                    continue;
                }
                const std::string size = name.substr(prefix.size());
                const auto peerTime = times_.find(std::string(peer) + "/" + size);
                if (peerTime != times_.end()) {
                    std::printf("%-28s%-28s%10s%12.1f\n", own, peer, size.c_str(),
                                peerTime->second / time);
                }
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
