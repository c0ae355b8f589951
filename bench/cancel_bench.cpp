// How a read answers the window while it lists a directory of a million files:
// the time from a Cancel to the read's return, and the longest stretch between
// two runs of the message pump, each next to the read without workers, which
// must list the huge directory whole before it looks at either.

#include "tree/DirectoryRead.h"
#include "tree/OutlineTree.h"
#include "tree/ParallelWalk.h"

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

// Measures the pauses between pumps, notes when each directory count was
// reached, and cancels at the first pump `cancelAfter` into the read, as a
// click then would be delivered.
struct TTimingHost : TReadHost {
    TDirectoryRead* read = nullptr;
    TClock::duration cancelAfter = TClock::duration::max();
    TClock::time_point start, lastPump, cancelled;
    TClock::duration longestPause{};
    std::vector<TClock::duration> reached;

    void PumpMessages(const TReadProgress& progress) override {
        const TClock::time_point now = TClock::now();
        longestPause = std::max(longestPause, now - lastPump);
        lastPump = now;
        if (reached.size() <= static_cast<std::size_t>(progress.Directories)) {
            reached.resize(static_cast<std::size_t>(progress.Directories) + 1, now - start);
        }
        if (cancelled == TClock::time_point{} && now - start >= cancelAfter) {
            cancelled = now;
            read->CancelRead();
        }
    }
};

struct TReadTimes {
    // From the click to the read's return; -1 when the read ended before it.
    double cancelMs = 0;
    double longestPauseMs = 0;
    std::vector<TClock::duration> reached;
};

TReadTimes TimedRead(const std::string& top, int threads, TClock::duration cancelAfter) {
    TOutlineTree tree;
    TTimingHost host;
    TDirectoryRead read(tree, &host);
    read.SetReadThreads(threads);
    host.read = &read;
    host.cancelAfter = cancelAfter;
    host.start = host.lastPump = TClock::now();
    read.ReadLinuxDirectory(top, "top", 4096);
    const TClock::time_point end = TClock::now();
    const auto ms = [](TClock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    TReadTimes times;
    times.longestPauseMs = ms(std::max(host.longestPause, end - host.lastPump));
    times.cancelMs =
        host.cancelled != TClock::time_point{} ? ms(end - (host.start + cancelAfter)) : -1;
    times.reached = std::move(host.reached);
    return times;
}

// The click comes halfway through the listing of the huge directory, which
// a read lists between its pumps for the 502nd and the 503rd directory (the
// top, "a" and its 500 subdirectories come before it), as a whole read of
// the same kind showed.
TClock::duration ClickInsideTheHugeDirectory(const std::string& top, int threads) {
    const TReadTimes whole = TimedRead(top, threads, TClock::duration::max());
    return (whole.reached.at(501) + whole.reached.at(502)) / 2;
}

void CancelInsideAHugeDirectory(benchmark::State& state) {
    const std::string top = Fixture();
    const TClock::duration parallelClick = ClickInsideTheHugeDirectory(top, DefaultReadThreads());
    const TClock::duration sequentialClick = ClickInsideTheHugeDirectory(top, 1);
    double parallel = 0;
    double sequential = 0;
    for (auto _ : state) {
        const TReadTimes withWorkers = TimedRead(top, DefaultReadThreads(), parallelClick);
        const TReadTimes withoutWorkers = TimedRead(top, 1, sequentialClick);
        if (withWorkers.cancelMs < 0 || withoutWorkers.cancelMs < 0) {
            state.SkipWithError("a read ended before the click");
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
