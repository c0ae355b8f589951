// The outline view's answers to the user on trees of about 10 000 and
// 100 000 directories, through real key and mouse events on Qt's offscreen
// platform: expanding everything, End and Home, one row down and up, a
// right-button zoom into a deep directory and back, a switch of the size
// mode with the repaint of a screen of rows. The end of the output gives
// each operation's time on the large tree as a multiple of its time on the
// small one (processor time), from the same run: ten times the directories may cost at most
// fifteen times the time.
#include "tree/read/MemoryListing.h"
#include "tree/view/Rootline.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int RowHeight = 20;

// Six levels below the top; fanouts chosen for the two sizes.
const std::map<std::int64_t, std::array<int, 6>> kFanouts = {
    {10000, {5, 5, 5, 4, 4, 4}},
    {100000, {7, 7, 7, 7, 6, 6}},
};

void Fill(TMemoryDirectory& directory, const std::array<int, 6>& fanouts, std::size_t level,
          std::uint32_t& serial) {
    directory.FileSizes = {(serial * 2654435761u) % 1000000, serial % 5000};
    if (level == fanouts.size()) {
        return;
    }
    directory.Subdirectories.resize(static_cast<std::size_t>(fanouts[level]));
    for (TMemoryDirectory& child : directory.Subdirectories) {
        child.Name = "d" + std::to_string(++serial);
        Fill(child, fanouts, level + 1, serial);
    }
}

// A shown 400 x 600 view that has read a tree of about `size` directories.
struct TBenchView {
    std::unique_ptr<TRootline> View;
    std::int32_t Nodes = 0;
};

// The views go before the application does.
std::map<std::int64_t, TBenchView>& Views() {
    static std::map<std::int64_t, TBenchView> views;
    return views;
}

TBenchView& ViewOf(std::int64_t size) {
    TBenchView& bench = Views()[size];
    if (!bench.View) {
        TMemoryDirectory top;
        top.Name = "c:";
        std::uint32_t serial = 0;
        Fill(top, kFanouts.at(size), 0, serial);
        bench.View = std::make_unique<TRootline>();
        TRootline& view = *bench.View;
        QFont font("Arial");
        font.setPixelSize(13);
        view.SetFont(font);
        view.SetBorderStyle(bsNone);
        view.SetScrollBars(ssVertical);
        view.FinishLoading();
        view.resize(400, 600);
        view.show();
        view.SetFocus();
        QCoreApplication::processEvents();
        TMemoryListing listing(top);
        view.DirectoryRead().ReadListings(listing, "c:", 4096);
        view.RecordClientWidth();
        QCoreApplication::processEvents();
        bench.Nodes = view.Tree().NodeCount();
    }
    return bench;
}

void Key(TRootline& view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&view, &release);
}

void RightClickRow(TRootline& view, std::int32_t row) {
    const QPointF at(60, (row - view.TopRow()) * RowHeight + RowHeight / 2);
    const QPointF global = view.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &release);
}

void ExpandEverything(TRootline& view) {
    Key(view, Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier);
}

// Every directory expanded, the first row current and at the top of the view.
void FullyExpanded(TRootline& view) {
    if (view.RowCount() != view.Tree().NodeCount()) {
        ExpandEverything(view);
    }
    Key(view, Qt::Key_Home, Qt::ControlModifier);
}

// Pushes the tree out of the processor's caches, as other work between two
// key presses would: without it a small tree stays cached from the set-up
// and a large one does not, and the sizes would not be compared alike.
void EvictCaches() {
    static std::vector<std::uint8_t> buffer(64 << 20);
    for (std::size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = static_cast<std::uint8_t>(buffer[i] + 1);
    }
    benchmark::DoNotOptimize(buffer.data());
}

bool Check(benchmark::State& state, bool condition, const char* what) {
    if (!condition) {
        state.SkipWithError(what);
    }
    return condition;
}

void CtrlMultiply(benchmark::State& state) {
    TBenchView& bench = ViewOf(state.range(0));
    TRootline& view = *bench.View;
    for (auto _ : state) {
        state.PauseTiming();
        view.Tree().TopNode()->SetExpanded(false);
        EvictCaches();
        state.ResumeTiming();
        ExpandEverything(view);
    }
    Check(state, view.RowCount() == bench.Nodes, "not everything expanded");
    state.counters["directories"] = bench.Nodes;
}

void EndThenHome(benchmark::State& state) {
    TBenchView& bench = ViewOf(state.range(0));
    TRootline& view = *bench.View;
    FullyExpanded(view);
    for (auto _ : state) {
        Key(view, Qt::Key_End);
        Key(view, Qt::Key_Home);
    }
    Key(view, Qt::Key_End);
    Check(state, view.Row() == bench.Nodes - 1, "End missed the last row");
    state.counters["directories"] = bench.Nodes;
}

void DownThenUp(benchmark::State& state) {
    TBenchView& bench = ViewOf(state.range(0));
    TRootline& view = *bench.View;
    FullyExpanded(view);
    Key(view, Qt::Key_End);
    Key(view, Qt::Key_Up);
    for (auto _ : state) {
        Key(view, Qt::Key_Down);
        Key(view, Qt::Key_Up);
    }
    Check(state, view.Row() == bench.Nodes - 2, "the keys moved elsewhere");
    state.counters["directories"] = bench.Nodes;
}

// Into the fourth level below the top (row 4 of the expanded tree) and one
// level out; the rest of the way back is outside the timing.
void ZoomInAndOut(benchmark::State& state) {
    TBenchView& bench = ViewOf(state.range(0));
    TRootline& view = *bench.View;
    TOutlineNode* deep = view.Tree().TopNode();
    for (int level = 0; level < 4; ++level) {
        deep = deep->ChildAt(0);
    }
    for (auto _ : state) {
        state.PauseTiming();
        FullyExpanded(view);
        state.ResumeTiming();
        RightClickRow(view, 4);
        if (!Check(state, view.Tree().TopNode() == deep, "no zoom")) {
            break;
        }
        RightClickRow(view, 0);
        state.PauseTiming();
        while (view.ZoomParent()) {
            RightClickRow(view, 0);
        }
        state.ResumeTiming();
    }
    state.counters["directories"] = bench.Nodes;
}

void SizeModeSwitch(benchmark::State& state) {
    TBenchView& bench = ViewOf(state.range(0));
    TRootline& view = *bench.View;
    FullyExpanded(view);
    for (auto _ : state) {
        view.SetSizeMode(view.SizeMode() == smFileSize ? smAllocatedSize : smFileSize);
        view.Update();
    }
    view.SetSizeMode(smFileSize);
    state.counters["directories"] = bench.Nodes;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(CtrlMultiply)->Apply(Sizes)->MinTime(1.0);
BENCHMARK(EndThenHome)->Apply(Sizes);
BENCHMARK(DownThenUp)->Apply(Sizes);
BENCHMARK(ZoomInAndOut)->Apply(Sizes)->Iterations(50);
BENCHMARK(SizeModeSwitch)->Apply(Sizes);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Processor time: the machine may be shared, and waiting is no work.
            Times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-16s%24s\n", "operation", "100 000 / 10 000 dirs");
    const struct {
        const char* Name;
        const char* Suffix;
    } operations[] = {{"CtrlMultiply", "/min_time:1.000"},
                      {"EndThenHome", ""},
                      {"DownThenUp", ""},
                      {"ZoomInAndOut", "/iterations:50"},
                      {"SizeModeSwitch", ""}};
    for (const auto& operation : operations) {
        const std::string base = operation.Name;
        const auto large = reporter.Times.find(base + "/100000" + operation.Suffix);
        const auto small = reporter.Times.find(base + "/10000" + operation.Suffix);
        if (large != reporter.Times.end() && small != reporter.Times.end() && small->second > 0) {
            std::printf("%-16s%24.2f\n", operation.Name, large->second / small->second);
        }
    }
    std::fflush(stdout);
    Views().clear();
    benchmark::Shutdown();
    return 0;
}
