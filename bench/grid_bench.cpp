// Painting and scrolling a grid of a million rows, on Qt's offscreen
// platform. Each figure is printed next to its peer from the same run:
// painting a million-row grid against a hundred-row one (the row count should
// not matter), and scrolling by one row against repainting the whole screen
// at every step (what scrolling would cost without shifting pixels). The heap
// that a million rows add is printed next to that of a hundred rows.
#include "grid/CustGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace {

// A grid whose rows draw a label, as the outline view's rows do.
class TBenchGrid : public TCustGrid {
public:
    void DrawCell(std::int32_t, std::int32_t row, const TRect& rect, TGridDrawState) override {
        TCanvas& canvas = Canvas();
        canvas.Brush.Color = clWindow;
        canvas.FillRect(rect);
        canvas.Brush.Style = bsClear;
        canvas.TextRect(rect, rect.Left + 20, rect.Top + 2, "Row " + std::to_string(row));
        canvas.Brush.Style = bsSolid;
    }
};

// A shown 400 x 600 one-column grid with rows of 20 pixels, as the view runs it.
std::unique_ptr<TBenchGrid> OutlineGrid(std::int32_t rows) {
    auto grid = std::make_unique<TBenchGrid>();
    grid->SetBorderStyle(bsNone);
    grid->SetScrollBars(ssVertical);
    grid->SetColCount(1);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetGridOptions(0);
    grid->DefaultDrawing = false;
    grid->SetRowCount(rows);
    grid->SetDefaultRowHeight(20);
    grid->resize(400, 600);
    grid->show();
    grid->SetDefaultColWidth(grid->ClientWidth());
    QCoreApplication::processEvents();
    return grid;
}

void PaintScreen(benchmark::State& state) {
    auto grid = OutlineGrid(static_cast<std::int32_t>(state.range(0)));
    grid->MoveTopLeft(0, static_cast<std::int32_t>(state.range(0) / 2));
    for (auto _ : state) {
        grid->Invalidate();
        grid->Update();
    }
}
BENCHMARK(PaintScreen)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

constexpr int Scrolls = 10000;

void ScrollOneRow(benchmark::State& state) {
    auto grid = OutlineGrid(1000000);
    for (auto _ : state) {
        grid->MoveTopLeft(0, 0);
        grid->Invalidate();
        grid->Update();
        for (int i = 0; i < Scrolls; ++i) {
            grid->ModifyScrollBar(sbVertical, scLineDown, 0);
            grid->Update();
        }
    }
    state.counters["rows"] = grid->TopRow();
}
BENCHMARK(ScrollOneRow)->Unit(benchmark::kMillisecond);

void RepaintPerRow(benchmark::State& state) {
    auto grid = OutlineGrid(1000000);
    for (auto _ : state) {
        for (int i = 0; i < Scrolls; ++i) {
            grid->MoveTopLeft(0, i + 1);
            grid->Invalidate();
            grid->Update();
        }
    }
}
BENCHMARK(RepaintPerRow)->Unit(benchmark::kMillisecond);

// The heap that a row count costs, without own row heights.
void RowCountMemory(benchmark::State& state) {
    auto grid = OutlineGrid(1);
    std::size_t added = 0;
    for (auto _ : state) {
        grid->SetRowCount(1);
        const std::size_t before = mallinfo2().uordblks;
        grid->SetRowCount(static_cast<std::int32_t>(state.range(0)));
        added = mallinfo2().uordblks - before;
    }
    state.counters["heap_bytes"] = static_cast<double>(added);
}
BENCHMARK(RowCountMemory)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;
    std::map<std::string, double> Heap;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            Times[run.benchmark_name()] = run.GetAdjustedRealTime();
            const auto heap = run.counters.find("heap_bytes");
            if (heap != run.counters.end()) {
                Heap[run.benchmark_name()] = heap->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const RatioReporter& reporter, const std::string& name, const std::string& peer) {
    const auto a = reporter.Times.find(name), b = reporter.Times.find(peer);
    if (a != reporter.Times.end() && b != reporter.Times.end() && b->second > 0) {
        std::printf("%-28s / %-22s = %.2f\n", name.c_str(), peer.c_str(), a->second / b->second);
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios against the peer run:\n");
    PrintRatio(reporter, "PaintScreen/1000000", "PaintScreen/100");
    PrintRatio(reporter, "ScrollOneRow", "RepaintPerRow");
    const double small = reporter.Heap["RowCountMemory/100"];
    const double large = reporter.Heap["RowCountMemory/1000000"];
    std::printf("heap added by 1000000 rows = %.0f bytes, by 100 rows = %.0f bytes\n", large,
                small);
    benchmark::Shutdown();
    return 0;
}
