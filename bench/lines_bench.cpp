// LoadLines and SaveLines on texts of 10 000, 100 000 and 1 000 000 lines.
// The peer is the least any reader of the text must do: split it into line
// strings. At the end each operation's time is printed as a multiple of the
// peer's at the same size, and of its own at a tenth of the size (about 10
// when the cost grows linearly).

#include "platform/Stream.h"
#include "tree/view/Lines.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Directories three levels deep, each line like the labels the view paints.
std::string Text(std::int64_t lines) {
    std::string text;
    for (std::int64_t i = 0; i < lines; ++i) {
        const int level = i % 7 == 0 ? 0 : (i % 7 <= 3 ? 1 : 2);
        text.append(static_cast<std::size_t>(level), '\t');
        text += "directory" + std::to_string(i) + "\t4.7 Mb\r\n";
    }
    return text;
}

const std::string& CachedText(std::int64_t lines) {
    static std::map<std::int64_t, std::string> texts;
    auto found = texts.find(lines);
    if (found == texts.end()) {
        found = texts.emplace(lines, Text(lines)).first;
    }
    return found->second;
}

void SplitLines(benchmark::State& state) {
    const std::string& text = CachedText(state.range(0));
    for (auto _ : state) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\r', start)) != std::string::npos;
             start = end + 2) {
            lines.emplace_back(text, start, end - start);
        }
        benchmark::DoNotOptimize(lines.data());
    }
}

void LoadLinesBench(benchmark::State& state) {
    const std::string& text = CachedText(state.range(0));
    for (auto _ : state) {
        TOutlineTree tree;
        TMemoryStream stream(text);
        LoadLines(tree, stream);
        benchmark::DoNotOptimize(tree.RootNode());
        state.PauseTiming();
        tree.ClearTree();
        state.ResumeTiming();
    }
}

void SaveLinesBench(benchmark::State& state) {
    TOutlineTree tree;
    TMemoryStream input(CachedText(state.range(0)));
    LoadLines(tree, input);
    for (auto _ : state) {
        TMemoryStream output;
        SaveLines(tree, output);
        benchmark::DoNotOptimize(output.Bytes().data());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(SplitLines)->Apply(Sizes);
BENCHMARK(LoadLinesBench)->Name("LoadLines")->Apply(Sizes);
BENCHMARK(SaveLinesBench)->Name("SaveLines")->Apply(Sizes);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& name, const std::string& peer) const {
        const auto a = Times.find(name), b = Times.find(peer);
        if (a != Times.end() && b != Times.end() && b->second > 0) {
            std::printf("%-34s / %-34s = %6.2f\n", name.c_str(), peer.c_str(),
                        a->second / b->second);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios against the peer run:\n");
    const auto at = [](const std::string& name, const char* size) {
        return name + "/" + size + "/min_time:1.000";
    };
    for (const std::string name : {"LoadLines", "SaveLines"}) {
        for (const char* size : {"10000", "100000", "1000000"}) {
            reporter.PrintRatio(at(name, size), at("SplitLines", size));
        }
        reporter.PrintRatio(at(name, "1000000"), at(name, "100000"));
    }
    benchmark::Shutdown();
    return 0;
}
