// The live outline's costs and truth, each against a read of the same tree in
// the same run:
//   start-up   watching every folder of a tree, against reading it;
//   memory     what one watched folder adds to the program (resident memory)
//              and to the kernel (its inotify marks, from /proc/slabinfo);
//   churn      random creates, appends, truncates, deletes, renames and moves
//              of files and folders and hard links made across folders by
//              another process, then quiet: the
//              processor time the watching program spent per 1 000 changes,
//              against the processor time of a fresh read of that tree, and
//              whether the outline then equals the fresh read (it must).
//
//   live_bench [--tree DIR] [--rounds N] [--changes N]
// DIR (default build/bench-tree, made by bench/scan_bench.py) is only read;
// the churn runs in a tree of its own below the system's temporary folder.
// Each is measured with inotify and, where the program may use it, fanotify.

#include "tree/view/Rootline.h"
#include "window/LiveTotals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

const char* KindName(TFolderWatch::TKind kind) {
    return kind == TFolderWatch::TKind::Inotify ? "inotify" : "fanotify";
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Bytes held by the kernel's inotify marks; -1 when slabinfo cannot be read.
long long InotifyMarkBytes() {
    std::ifstream slabs("/proc/slabinfo");
    for (std::string line; std::getline(slabs, line);) {
        if (line.rfind("inotify_inode_mark ", 0) == 0) {
            std::istringstream fields(line);
            std::string name;
            long long active = 0, total = 0, size = 0;
            fields >> name >> active >> total >> size;
            return active * size;
        }
    }
    return -1;
}

std::string Describe(const TOutlineNode& node, const std::string& path = "") {
    std::ostringstream out;
    const std::string here = path + "/" + std::string(node.Name());
    out << here << ' ' << node.TotalSize[0] << ' ' << node.TotalSize[1] << ' ' << node.FileCount
        << '\n';
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        out << Describe(*node.ChildAt(i), here);
    }
    return out.str();
}

// The first folder whose line differs, both ways.
void FirstDifference(const std::string& shown, const std::string& fresh) {
    std::istringstream a(shown);
    std::istringstream b(fresh);
    std::string lineA;
    std::string lineB;
    int shownLines = 0;
    while (std::getline(a, lineA) && std::getline(b, lineB)) {
        if (lineA != lineB) {
            std::printf("  shown: %s\n  fresh: %s\n", lineA.c_str(), lineB.c_str());
            if (++shownLines == 6) return;
        }
    }
}

struct TFreshRead {
    std::string Tree;
    double Seconds = 0;
    double Cpu = 0;
};

TFreshRead FreshRead(const std::string& root) {
    TOutlineTree tree;
    TDirectoryRead read(tree);
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuSeconds();
    read.ReadLinuxDirectory(root, "c:", 4096);
    return {Describe(*tree.TopNode()), clock.nsecsElapsed() / 1e9, CpuSeconds() - cpu};
}

// A tree of folders three levels deep, each with a few files.
void MakeChurnTree(const fs::path& root) {
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                const fs::path folder = root / ("a" + std::to_string(a)) /
                                        ("b" + std::to_string(b)) / ("c" + std::to_string(c));
                fs::create_directories(folder);
                for (int f = 0; f < 5; ++f) {
                    std::ofstream(folder / ("f" + std::to_string(f))) << std::string(f * 700, 'x');
                }
            }
        }
    }
}

// In another process: `changes` random changes over about two seconds.
void Churn(const fs::path& root, int changes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    for (int i = 0; i < changes; ++i) {
        const fs::path folder = folders[random() % folders.size()];
        const fs::path file = folder / ("n" + std::to_string(random() % 50));
        std::error_code ignored;
        switch (random() % 7) {
        case 0:
        case 1:
            std::ofstream(file, std::ios::app) << std::string(random() % 5000, 'y');
            break;
        case 2:
            fs::resize_file(file, random() % 2000, ignored);
            break;
        case 3:
            fs::remove(file, ignored);
            break;
        case 4:
            fs::rename(file, folders[random() % folders.size()] / file.filename(), ignored);
            break;
        case 5: {
            // A folder made, filled and moved to another place, or removed.
            const fs::path made = folder / ("m" + std::to_string(random() % 20));
            fs::create_directories(made / "inner", ignored);
            std::ofstream(made / "inner" / "g") << std::string(random() % 3000, 'z');
            if (random() % 2) {
                fs::remove_all(made, ignored);
            } else {
                fs::rename(made, folders[random() % 30] / ("moved" + std::to_string(i)), ignored);
            }
            break;
        }
        case 6:
            // Another link, which later changes may write, move or remove.
            fs::create_hard_link(
                file, folders[random() % folders.size()] / ("n" + std::to_string(random() % 50)),
                ignored);
            break;
        }
        if (i % 50 == 0) {
            usleep(10000);
        }
    }
}

struct TView {
    TRootline Rootline;
    std::string Root;
    TLiveTotals Live{Rootline,
                     [this](const TOutlineNode& node) {
                         std::string path = Root;
                         for (const std::string& name : Rootline.Tree().NamesBelowRead(node)) {
                             path += "/" + name;
                         }
                         return path;
                     },
                     [](const QString&) {}};
    explicit TView(std::string root) : Root(std::move(root)) {
        Rootline.resize(400, 300);
        Rootline.show();
    }
};

void StartUp(const std::string& tree, TFolderWatch::TKind kind) {
    if (!fs::exists(tree)) {
        std::printf("start-up: skipped, %s is missing (bench/scan_bench.py makes it)\n",
                    tree.c_str());
        return;
    }
    TView view(tree);
    QElapsedTimer clock;
    clock.start();
    view.Rootline.DirectoryRead().ReadLinuxDirectory(tree, "c:", 4096);
    const double read = clock.nsecsElapsed() / 1e9;
    const long before = ResidentKiB();
    const long long marksBefore = InotifyMarkBytes();
    clock.restart();
    view.Live.Start(0, kind);
    if (!view.Live.Live()) {
        std::printf("%s: not permitted here\n", KindName(kind));
        return;
    }
    while (view.Live.Starting()) {
        Wait(1);
    }
    const double watch = clock.nsecsElapsed() / 1e9;
    const double folders = static_cast<double>(view.Live.Watched());
    std::printf("%s start-up: %.0f folders watched in %.3f s, read in %.3f s: watch/read %.2f\n",
                KindName(kind), folders, watch, read, watch / read);
    std::printf("%s memory: %.0f bytes a watched folder in the program", KindName(kind),
                (ResidentKiB() - before) * 1024.0 / folders);
    if (marksBefore >= 0) {
        std::printf(", %.0f in the kernel's marks", (InotifyMarkBytes() - marksBefore) / folders);
    }
    std::printf("\n");
}

bool ChurnRound(int round, int changes, TFolderWatch::TKind kind) {
    char pattern[] = "/tmp/rootline-live-bench-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    MakeChurnTree(root);
    TView view(root);
    view.Rootline.DirectoryRead().ReadLinuxDirectory(root, "c:", 4096);
    view.Live.Start(0, kind);
    if (!view.Live.Live()) {
        fs::remove_all(root);
        return true;
    }
    const double cpu = CpuSeconds();
    const pid_t child = fork();
    if (child == 0) {
        Churn(root, changes, 1000 + round);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        Wait(20);
    }
    // Quiet: within a second the outline must equal a fresh read.
    Wait(1000);
    const double watching = CpuSeconds() - cpu;
    const TFreshRead fresh = FreshRead(root);
    const std::string shown = Describe(*view.Rootline.Tree().TopNode());
    const bool equal = shown == fresh.Tree;
    if (!equal) {
        FirstDifference(shown, fresh.Tree);
    }
    std::printf("%s churn %d: %d changes, %.3f s processor time watching (%.4f s per 1000), "
                "fresh read %.3f s processor time: per 1000 changes/fresh read %.2f; %s\n",
                KindName(kind), round, changes, watching, watching * 1000 / changes, fresh.Cpu,
                watching * 1000 / changes / fresh.Cpu,
                equal ? "equal to a fresh read" : "DIFFERS from a fresh read");
    fs::remove_all(root);
    return equal;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::string tree = fs::path(argv[0]).parent_path().parent_path() / "bench-tree";
    int rounds = 3;
    int changes = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--tree")) {
            tree = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--rounds")) {
            rounds = std::atoi(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--changes")) {
            changes = std::atoi(argv[i + 1]);
        }
    }
    bool allEqual = true;
    for (const TFolderWatch::TKind kind :
         {TFolderWatch::TKind::Inotify, TFolderWatch::TKind::Fanotify}) {
        StartUp(tree, kind);
        for (int round = 1; round <= rounds; ++round) {
            allEqual = ChurnRound(round, changes, kind) && allEqual;
        }
    }
    return allEqual ? 0 : 1;
}
