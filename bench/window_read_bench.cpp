// A drive read through the program's own window against the same read with
// no window at all, in the same run. The window is the one start-up makes,
// shown, with a drive button whose mount point is the benchmark's tree; a
// click on it reads the tree behind the reading dialog, with the message pump
// and the progress line running as they do for the user. The read without a
// window is rootline-scan's: the same reader, the same threads, no pump.
//
// The tree is the one given with --tree=PATH (bench/scan_bench.py makes the
// standard one of 100 000 directories and 1 000 000 files), otherwise a
// smaller one made once beside the program. Qt's offscreen platform is used
// unless a display is set, so `xvfb-run` measures the window on X.
//
// ReadThroughTheWindow: window_s and viewless_s are the median wall times,
// ratio is the window's time over the read without a window, ui_cpu_ratio the
// same for the processor time of the thread that builds the tree (and, in the
// window, runs the pump); longest_pause_ms is the longest stretch from the
// click to the end of the read without a pass of the message pump; pumps and
// progress_lines say how often the window ran its pump and redrew the
// progress line in one read. CancelLateInTheRead: how long the read takes to
// end after a Cancel late in the read, against the 100 ms allowed.

#include "dialogs/ReadingDialog.h"
#include "platform/Drives.h"
#include "platform/ui/Application.h"
#include "tree/OutlineTree.h"
#include "tree/read/DirectoryRead.h"
#include "window/MainWindow.h"
#include "window/ProgramWindows.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::string& TreePath() {
    static std::string path;
    return path;
}

// 20 000 directories of ten files each, ten below each directory down to
// the fifth level.
std::string OwnTree() {
    const std::filesystem::path top =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "window-read-bench-tree";
    const std::filesystem::path stamp = top / ".made";
    if (std::filesystem::exists(stamp)) {
        return top;
    }
    std::filesystem::remove_all(top);
    std::vector<std::filesystem::path> level{top};
    std::filesystem::create_directories(top);
    int made = 0;
    while (made < 20000) {
        std::vector<std::filesystem::path> next;
        for (const auto& parent : level) {
            for (int i = 0; i < 10 && made < 20000; ++i, ++made) {
                const auto directory = parent / ("d" + std::to_string(made));
                std::filesystem::create_directory(directory);
                for (int j = 0; j < 10; ++j) {
                    const int fd = ::open((directory / ("f" + std::to_string(j))).c_str(),
                                          O_WRONLY | O_CREAT, 0644);
                    if (fd >= 0) {
                        (void)::ftruncate(fd, (made * 7919 + j * 104729) % 200000);
                        ::close(fd);
                    }
                }
                next.push_back(directory);
            }
        }
        level = std::move(next);
    }
    ::close(::open(stamp.c_str(), O_WRONLY | O_CREAT, 0644));
    return top;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The processor time of the calling thread, which builds the tree and pumps.
double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Counts the passes of the message pump (each one wakes the event
// dispatcher) and the longest stretch without one since Start.
class TPumpCounter : public QObject {
public:
    TPumpCounter() {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
                [this] { Pumped(); });
    }
    void Start() {
        Pumps = 0;
        Longest = {};
        last_ = TClock::now();
    }
    void Pumped() {
        const TClock::time_point now = TClock::now();
        Longest = std::max(Longest, now - last_);
        last_ = now;
        ++Pumps;
    }
    long long Pumps = 0;
    TClock::duration Longest{};

private:
    TClock::time_point last_;
};

// Counts the progress line's changes.
class TTextCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }
    long long Paints = 0;
};

void Click(QWidget& widget) {
    const QPoint at(widget.width() / 2, widget.height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const bool press = type == QEvent::MouseButtonPress;
        QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::LeftButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
}

// Wall time and the building thread's processor time of one read.
struct TReadTime {
    double Wall = 0;
    double Thread = 0;
};

template <class Read> TReadTime Timed(Read read) {
    const TClock::time_point start = TClock::now();
    const double thread = ThreadSeconds();
    read();
    return {SecondsSince(start), ThreadSeconds() - thread};
}

// The program's windows, shown, over a drive table whose drive d is the tree.
// Message boxes are counted instead of shown.
class TShownProgram {
public:
    explicit TShownProgram(const std::string& path)
        : savedTable_(DriveTable::Current()),
          savedBox_(SetMessageBoxHandler(
              [this](const std::string&, const std::string&, TMessageButtons, TMessageIcon) {
                  ++Messages;
                  return int(mrAbort);
              })) {
        DriveTable::SetCurrent(DriveTable({{'c', kFixedDrive, "/", "ext4", "/dev/root"},
                                           {'d', kFixedDrive, path, "ext4", "/dev/bench"}}));
        windows_ = CreateProgramWindows();
        Main().show();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        for (TDriveButton* button : Main().DriveButtons()) {
            if (button->DriveLetter() == 'd') {
                Drive = button;
            }
        }
    }
    ~TShownProgram() {
        windows_ = TProgramWindows();
        SetMessageBoxHandler(savedBox_);
        DriveTable::SetCurrent(savedTable_);
    }
    TShownProgram(const TShownProgram&) = delete;
    TShownProgram& operator=(const TShownProgram&) = delete;

    TDiskspanMain& Main() const { return *windows_.DiskspanMain; }
    TBuildingDlg& BuildingDlg() const { return *windows_.BuildingDlg; }
    std::int32_t Directories() const { return Main().Rootline1->Tree().NodeCount() - 1; }

    // Clicks drive d's button; returns when the read has ended.
    void ReadDrive() {
        if (Drive) {
            Click(*Drive);
        }
    }

    TDriveButton* Drive = nullptr;
    int Messages = 0;

private:
    DriveTable savedTable_;
    TMessageBoxHandler savedBox_;
    TProgramWindows windows_;
};

void ReadThroughTheWindow(benchmark::State& state) {
    const std::string path = TreePath();
    TShownProgram program(path);
    TOutlineTree viewless;
    TPumpCounter pumps;
    TTextCounter lines;
    if (auto* progressLine = program.BuildingDlg().findChild<QLabel*>(QStringLiteral("Label2"))) {
        progressLine->installEventFilter(&lines);
    }
    std::vector<double> window, alone, windowThread, aloneThread;
    std::int32_t viewlessNodes = 0;
    long long pumpsPerRead = 0;
    long long linesPerRead = 0;
    TClock::duration longestPause{};
    for (auto _ : state) {
        const TReadTime withoutView = Timed([&] {
            TDirectoryRead read(viewless);
            read.ReadLinuxDirectory(path, "d:", 4096);
        });
        viewlessNodes = viewless.NodeCount();
        alone.push_back(withoutView.Wall);
        aloneThread.push_back(withoutView.Thread);

        pumps.Start();
        lines.Paints = 0;
        const TReadTime inWindow = Timed([&] { program.ReadDrive(); });
        pumps.Pumped();
        longestPause = std::max(longestPause, pumps.Longest);
        window.push_back(inWindow.Wall);
        windowThread.push_back(inWindow.Thread);
        pumpsPerRead = pumps.Pumps;
        linesPerRead = lines.Paints;
        QCoreApplication::processEvents();
    }
    if (program.Directories() != viewlessNodes - 1 || program.Directories() < 1 ||
        program.Messages > 0) {
        state.SkipWithError("the window did not read the whole tree");
    }
    state.counters["dirs"] = program.Directories();
    state.counters["window_s"] = Median(window);
    state.counters["viewless_s"] = Median(alone);
    state.counters["ratio"] = Median(window) / Median(alone);
    state.counters["ui_cpu_window_s"] = Median(windowThread);
    state.counters["ui_cpu_viewless_s"] = Median(aloneThread);
    state.counters["ui_cpu_ratio"] = Median(windowThread) / Median(aloneThread);
    state.counters["longest_pause_ms"] =
        std::chrono::duration<double, std::milli>(longestPause).count();
    state.counters["pumps"] = static_cast<double>(pumpsPerRead);
    state.counters["progress_lines"] = static_cast<double>(linesPerRead);
}

// Cancel pressed when nine tenths of the directories have been read, with
// most of the tree built: the time from the press to the end of the read,
// against the 100 ms the window may take. The press comes in the pump, as a
// click is delivered there.
void CancelLateInTheRead(benchmark::State& state) {
    TShownProgram program(TreePath());
    program.ReadDrive();
    const std::int64_t late = program.Directories() * 9 / 10;
    TRootline& view = *program.Main().Rootline1;
    const auto showProgress = view.OnReadProgress;
    TClock::time_point pressed{};
    view.OnReadProgress = [&](const TReadProgress& progress) {
        showProgress(progress);
        if (progress.Directories >= late && pressed == TClock::time_point{}) {
            pressed = TClock::now();
            program.BuildingDlg().CancelBtnClick();
        }
    };
    std::vector<double> latencies;
    for (auto _ : state) {
        pressed = {};
        program.ReadDrive();
        const TClock::time_point ended = TClock::now();
        QCoreApplication::processEvents();
        if (pressed == TClock::time_point{} || program.Directories() > 0) {
            state.SkipWithError("the read was not cancelled, or kept its tree");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(ended - pressed).count());
    }
    view.OnReadProgress = showProgress;
    state.counters["cancelled_at_dirs"] = static_cast<double>(late);
    state.counters["cancel_ms"] = Median(latencies);
    state.counters["ratio_to_100ms"] = Median(latencies) / 100;
}

} // namespace

BENCHMARK(ReadThroughTheWindow)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(CancelLateInTheRead)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0) {
            TreePath() = std::filesystem::absolute(argv[i] + 7);
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application(count, arguments.data());
    if (TreePath().empty()) {
        TreePath() = OwnTree();
    }
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
