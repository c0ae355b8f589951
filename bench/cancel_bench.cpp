// How a read answers the window while it lists a directory of a million files:
// the time from a Cancel to the read's return, and the longest stretch between
// two runs of the message pump, each next to the read without workers, which
// must list the huge directory whole before it looks at either.

#include "tree/OutlineTree.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/ParallelWalk.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kHugeFiles = 1000000;
constexpr int kSmallDirectories = 1000;

// Beside the benchmark program, made once: "a" and "z" hold small directories
// of a few files each, "huge" in between holds a million empty files.
std::string Fixture() {
    const std::filesystem::path top =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "cancel-bench-tree";
    const std::filesystem::path stamp = top / ".made";
    if (std::filesystem::exists(stamp)) {
        return top;
    }
    std::filesystem::remove_all(top);
    std::filesystem::create_directories(top / "huge");
    for (const char* side : {"a", "z"}) {
        for (int i = 0; i < kSmallDirectories / 2; ++i) {
            const std::filesystem::path directory = top / side / std::to_string(i);
            std::filesystem::create_directories(directory);
            for (int j = 0; j < 10; ++j) {
                ::close(::open((directory / std::to_string(j)).c_str(), O_WRONLY | O_CREAT, 0644));
            }
        }
    }
    const int huge = ::open((top / "huge").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kHugeFiles; ++i) {
        ::close(::openat(huge, std::to_string(i).c_str(), O_WRONLY | O_CREAT, 0644));
    }
    ::close(huge);
    ::close(::open(stamp.c_str(), O_WRONLY | O_CREAT, 0644));
    return top;
}

// Measures the pauses between pumps and when the huge directory's files were
// counted in, and cancels at the first pump after the click, as the click
// would then be delivered.
struct TTimingHost : TReadHost {
    TDirectoryRead* read = nullptr;
    TClock::duration clickAfter = TClock::duration::max();
    TClock::time_point start, lastPump, hugeCounted, cancelled;
    TClock::duration longestPause{};
    bool clickedBeforeHuge = false;

    void PumpMessages(const TReadProgress& progress) override {
        const TClock::time_point now = TClock::now();
        longestPause = std::max(longestPause, now - lastPump);
        lastPump = now;
        const bool counted = progress.Files >= kHugeFiles;
        if (counted && hugeCounted == TClock::time_point{}) {
            hugeCounted = now;
        }
        if (cancelled == TClock::time_point{} && now - start >= clickAfter) {
            cancelled = now;
            clickedBeforeHuge = !counted;
            read->CancelRead();
        }
    }
};

struct TReadTimes {
    // From the click to the read's return; -1 when the huge directory had
    // been read whole by the click.
    double cancelMs = -1;
    double longestPauseMs = 0;
    TClock::duration hugeCounted{};
};

TReadTimes TimedRead(const std::string& top, int threads, TClock::duration clickAfter) {
    TOutlineTree tree;
    TTimingHost host;
    TDirectoryRead read(tree, &host);
    read.SetReadThreads(threads);
    host.read = &read;
    host.clickAfter = clickAfter;
    host.start = host.lastPump = TClock::now();
    read.ReadLinuxDirectory(top, "top", 4096);
    const TClock::time_point end = TClock::now();
    const auto ms = [](TClock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    TReadTimes times;
    times.longestPauseMs = ms(std::max(host.longestPause, end - host.lastPump));
    if (host.clickedBeforeHuge) {
        times.cancelMs = ms(end - (host.start + clickAfter));
    }
    times.hugeCounted = host.hugeCounted - host.start;
    return times;
}

// The click comes halfway to the moment a whole read of the same kind counted
// the huge directory's files in, so that the huge directory is being listed
// then: a read without workers lists it whole before its next pump, the
// parallel read waits for it with the pump running.
void CancelInsideAHugeDirectory(benchmark::State& state) {
    const std::string top = Fixture();
    const auto clickFor = [&top](int threads) {
        return TimedRead(top, threads, TClock::duration::max()).hugeCounted / 2;
    };
    const TClock::duration parallelClick = clickFor(DefaultReadThreads());
    const TClock::duration sequentialClick = clickFor(1);
    double parallel = 0;
    double sequential = 0;
    for (auto _ : state) {
        const TReadTimes withWorkers = TimedRead(top, DefaultReadThreads(), parallelClick);
        const TReadTimes withoutWorkers = TimedRead(top, 1, sequentialClick);
        if (withWorkers.cancelMs < 0 || withoutWorkers.cancelMs < 0) {
            state.SkipWithError("the huge directory was read whole before the click");
            return;
        }
        parallel += withWorkers.cancelMs;
        sequential += withoutWorkers.cancelMs;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["cancel_ms"] = parallel / runs;
    state.counters["without_workers_ms"] = sequential / runs;
    state.counters["ratio"] = parallel / sequential;
}

// A whole read: the longest time the window goes without its message pump.
void LongestPauseOfAWholeRead(benchmark::State& state) {
    const std::string top = Fixture();
    TimedRead(top, 1, TClock::duration::max());
    double parallel = 0;
    double sequential = 0;
    for (auto _ : state) {
        parallel = std::max(
            parallel, TimedRead(top, DefaultReadThreads(), TClock::duration::max()).longestPauseMs);
        sequential =
            std::max(sequential, TimedRead(top, 1, TClock::duration::max()).longestPauseMs);
    }
    state.counters["pause_ms"] = parallel;
    state.counters["without_workers_ms"] = sequential;
    state.counters["ratio"] = parallel / sequential;
}

} // namespace

BENCHMARK(CancelInsideAHugeDirectory)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LongestPauseOfAWholeRead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
