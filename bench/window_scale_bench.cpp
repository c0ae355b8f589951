// The outline view at scale: 250 000, 500 000 and 1 000 000 generated
// directories read into a view on Qt's offscreen platform, every node
// expanded, the last row shown and painted, a zoom in and out, and the tree
// cleared. The times are fitted against the size (they grow linearly when the
// fitted O(N) holds); peak_MiB is the process's peak resident memory after
// that size has run, the directories' source taking none. After the runs
// the line bytes_per_directory gives the least-squares slope of the peaks
// against the size: what one more directory costs the window.

#include "tree/view/Rootline.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

// A tree of `count` directories made up while it is read: directory i holds
// directories 10i+1 to 10i+10 (those below count) and three files.
class TGeneratedTree : public TListingSource {
public:
    explicit TGeneratedTree(std::int64_t count) : count_(count) {}

    bool Next(TWalkStep& step) override {
        if (!started_) {
            started_ = true;
            Enter(0, step);
            return true;
        }
        while (!stack_.empty()) {
            TFrame& frame = stack_.back();
            const std::int64_t child = frame.Number * 10 + frame.NextChild;
            if (frame.NextChild <= 10 && child < count_) {
                ++frame.NextChild;
                Enter(child, step);
                return true;
            }
            stack_.pop_back();
            step.Kind = TWalkStep::TKind::Leave;
            return true;
        }
        return false;
    }

private:
    struct TFrame {
        std::int64_t Number;
        std::int64_t NextChild;
    };

    void Enter(std::int64_t number, TWalkStep& step) {
        char name[16];
        std::snprintf(name, sizeof name, "d%07lld", static_cast<long long>(number));
        step.Kind = TWalkStep::TKind::Enter;
        step.Name = name;
        step.Listing = TDirectoryListing{};
        step.Listing.FileSizes = {number % 1000, 4096, (number * 7919) % 100000};
        stack_.push_back({number, 1});
    }

    std::int64_t count_;
    bool started_ = false;
    std::vector<TFrame> stack_;
};

// Peak resident memory in MiB after each size.
std::map<std::int64_t, double> peaks;

double PeakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RightPress(TRootline& view, std::int32_t row) {
    const TRect cell = view.CellRect(0, row);
    view.HandleMouseDown(mbRight, 0, cell.Left + 20, (cell.Top + cell.Bottom) / 2);
    view.HandleMouseUp(mbRight, 0, cell.Left + 20, (cell.Top + cell.Bottom) / 2);
}

void ReadExpandScrollZoomClear(benchmark::State& state) {
    TRootline view;
    view.resize(400, 300);
    view.SetScrollBars(ssVertical);
    view.FinishLoading();
    view.show();
    std::int32_t nodes = 0;
    for (auto _ : state) {
        TGeneratedTree tree(state.range(0));
        view.DirectoryRead().ReadListings(tree, "c:", 4096);
        nodes = view.Tree().NodeCount();

        std::uint16_t key = vk::Multiply;
        view.HandleKeyDown(key, ssCtrl);
        key = vk::End;
        view.HandleKeyDown(key, 0);
        benchmark::DoNotOptimize(view.grab().toImage());

        view.SelectItem(2);
        RightPress(view, view.Row());
        RightPress(view, 0);
        benchmark::DoNotOptimize(view.grab().toImage());

        view.Tree().ClearTree();
        QCoreApplication::processEvents();
    }
    if (view.RowCount() > 1 || nodes < state.range(0)) {
        state.SkipWithError("the view did not hold the whole tree, or kept rows after clearing");
    }
    state.SetComplexityN(state.range(0));
    state.counters["peak_MiB"] = PeakMiB();
    peaks[state.range(0)] = PeakMiB();
}

void PrintBytesPerDirectory() {
    if (peaks.size() < 2) {
        return;
    }
    double meanSize = 0, meanPeak = 0;
    for (const auto& [size, peak] : peaks) {
        meanSize += static_cast<double>(size) / static_cast<double>(peaks.size());
        meanPeak += peak * 1048576.0 / static_cast<double>(peaks.size());
    }
    double covariance = 0, variance = 0;
    for (const auto& [size, peak] : peaks) {
        covariance += (static_cast<double>(size) - meanSize) * (peak * 1048576.0 - meanPeak);
        variance += (static_cast<double>(size) - meanSize) * (static_cast<double>(size) - meanSize);
    }
    std::printf("bytes_per_directory %.1f (peak resident memory against the size; goal at most "
                "128)\n",
                covariance / variance);
}

} // namespace

BENCHMARK(ReadExpandScrollZoomClear)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintBytesPerDirectory();
    return 0;
}
