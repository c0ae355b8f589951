// rootline-scan: reads a directory tree with the scan the window uses and
// writes it to standard output, one line per directory, for scripts and for
// measuring.

#include "RootlineVersion.h"
#include "formats/ChangeLines.h"
#include "formats/EscapedName.h"
#include "formats/NcduExport.h"
#include "formats/NcduExportWriter.h"
#include "formats/NcduMerge.h"
#include "formats/SavedReadFile.h"
#include "formats/ScanLines.h"
#include "platform/DirectoryReader.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "tree/compare/FolderChanges.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/DirectoryWalk.h"
#include "tree/read/LargestFilesRead.h"
#include "tree/read/ParallelWalk.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The limits in this text stand in the code as well: 1073741824 is kLargestCluster, and the exit
// statuses are those that the Run functions and main return. Change them together.
const char* const kUsage =
    "Usage: rootline-scan [--bytes] [--cluster BYTES] [--threads N] [--largest N] PATH\n"
    "       rootline-scan [--threads N] --ncdu PATH\n"
    "       rootline-scan [--bytes] EXPORT\n"
    "       rootline-scan --merge EXPORT...\n"
    "       rootline-scan [--allocated] [--min BYTES] [--any-top] [--cluster BYTES]\n"
    "                     [--threads N] --changes OLD NEW\n"
    "\n"
    "Reads the directory PATH and everything below it, as Rootline reads a drive,\n"
    "and writes one line per directory in pre-order: one tab per level below\n"
    "PATH, then the directory's name and its size including everything below it.\n"
    "Lines end with CR LF. An EXPORT, a file that ncdu -o, gdu -o or --ncdu wrote\n"
    "(plain, or compressed with gzip or zstd), or a saved read (the --bytes lines,\n"
    "as Rootline's Save read writes them too), is written as the same lines of\n"
    "the tree it holds, as Rootline opens it.\n"
    "\n"
    "  --bytes          write the name, a tab, the file size in bytes, a tab and\n"
    "                   the allocated size in bytes, instead of the name, a tab\n"
    "                   and the size as the outline shows it (\"4.7 Mb\")\n"
    "  --cluster BYTES  round every file up to allocation units of BYTES for the\n"
    "                   allocated size, instead of measuring the unit of the drive\n"
    "                   (at most 1073741824, 1 GiB)\n"
    "  --threads N      read directories with N threads ahead of the tree (the\n"
    "                   default is one per core, up to 16), and three times as\n"
    "                   many more while the disk keeps them waiting; 1 reads\n"
    "                   them one at a time\n"
    "  --largest N      write the N largest files below PATH instead of the\n"
    "                   directories, largest first: on each line the file size in\n"
    "                   bytes, a tab, the allocated size in bytes, a tab and the\n"
    "                   path (PATH, a slash and the names below it). They are\n"
    "                   ordered by file size, the same on every drive, then by\n"
    "                   allocated size, then as the directory lines go, with a\n"
    "                   directory's own files in name order before those below it\n"
    "  --ncdu           write the tree as an ncdu export instead (JSON, minor\n"
    "                   version 2): every directory and file by name, as bytes,\n"
    "                   with lstat's length and blocks, hard links with their\n"
    "                   inode and link count, mount points left out as\n"
    "                   excluded, unreadable directories marked\n"
    "  --merge          join the EXPORTs of parts of one tree (read side by side,\n"
    "                   one per top-level folder) into one export of the whole:\n"
    "                   each part at its own top path below the deepest folder\n"
    "                   all parts share, as its file has it; a part that\n"
    "                   overlaps another is refused with both names\n"
    "  --changes        compare OLD, a saved read, with NEW, a saved read or a\n"
    "                   directory read now, and write one line per folder that\n"
    "                   is new, gone or of another size: the change in bytes\n"
    "                   with its sign (\"+4096\", \"-512\"), a tab, the size then, a\n"
    "                   tab, the size now, a tab and the path (NEW's top path, a\n"
    "                   slash and the names below it). The size then of a new\n"
    "                   folder and the size now of a gone one are \"-\". Folders\n"
    "                   are matched by their names below the top; the largest\n"
    "                   change comes first, a growth before a shrink of the\n"
    "                   same size, then the paths in the folder lines' order.\n"
    "                   Sizes are file sizes unless --allocated is given\n"
    "  --allocated      with --changes: compare allocated sizes instead\n"
    "  --min BYTES      with --changes: leave out changes smaller than BYTES\n"
    "                   either way\n"
    "  --any-top        with --changes: compare reads of different top folders\n"
    "                   anyway, which is otherwise refused (the top paths are\n"
    "                   compared as the first lines give them, slashes at the\n"
    "                   end aside; a directory read now also by its absolute\n"
    "                   path)\n"
    "  -h, --help       show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Bytes of a name below 32, byte 127, the backslash and spaces at the start of a\n"
    "name or path are written as \\x and two hex digits, so that every directory\n"
    "and file stays on one line, and a directory at its own depth. Symbolic links are not "
    "followed, and other file\n"
    "systems and bind mounts mounted inside PATH are not read; a file with several\n"
    "hard links occupies its allocated size once, and is one of the largest files\n"
    "at one of its paths only. A file occupies its length, or the blocks the file\n"
    "system gives it when they hold less (a sparse or compressed file), rounded up\n"
    "to whole units.\n"
    "\n"
    "When standard error is a terminal, it shows how many directories and files\n"
    "have been read so far. A directory that cannot be read (permission denied,\n"
    "an I/O error) counts what could be read of it, and is named on standard\n"
    "error with the reason, one line each.\n"
    "\n"
    "Exit status: 0 when the tree was read, 1 when the read failed, an EXPORT or\n"
    "a saved read was refused, an EXPORT overlaps another, the reads compared are\n"
    "of different folders, or some directories could not be read (the whole\n"
    "tree, the largest files or the changes of what was read are still\n"
    "written), 2 when PATH, an EXPORT, OLD or NEW does not exist, or the\n"
    "arguments are wrong.\n";

// The message in ParseArguments spells this limit out as "from 1 to 256", so a new value has to be
// written there too.
constexpr std::int64_t kMostThreads = 256;
// No file system has larger units; a larger one would only blow the totals up.
constexpr std::int64_t kLargestCluster = std::int64_t{1} << 30;

// What the command line asks for, filled by ParseArguments and then only read. An empty optional
// means that the option was not given, which the checks of combinations and the defaults rely on.
struct TOptions {
    enum TAnswer { Scan, ShowHelp, ShowVersion };
    TAnswer answer = Scan;
    bool bytes = false;
    bool ncdu = false;
    bool merge = false;
    bool changes = false;
    bool allocated = false;
    bool anyTop = false;
    // Apart from 0 on purpose: --min 0 is a given option and is refused without --changes, while
    // an empty value counts as 0 when the changes are written.
    std::optional<std::int64_t> least;
    // With --changes: NEW; OLD is `path`.
    std::string newer;
    // With --merge: the exports after the first, which is `path`.
    std::vector<std::string> moreExports;
    // When empty, the unit is measured on the drive that holds the path.
    std::optional<std::int64_t> clusterSize;
    std::optional<std::int64_t> threads;
    std::optional<std::int64_t> largest;
    // The first argument that is no option: the PATH, the EXPORT, the first export to merge, or
    // OLD.
    std::string path;
};

// Reads a whole text of decimal digits as a number above zero; nullopt for anything else, such as
// "", "0", "-5", "+5" or "4k".
std::optional<std::int64_t> PositiveNumber(const std::string& text) {
    // At most 18 digits are let through, so the largest value is 999999999999999999, which fits in
    // 64 bits, and stoll below cannot throw. Leading zeros count as digits too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18) {
        return std::nullopt;
    }
    const std::int64_t value = std::stoll(text);
    return value > 0 ? std::optional<std::int64_t>(value) : std::nullopt;
}

// "--name" alone or "--name=value".
bool OptionNamed(const std::string& argument, const std::string& name) {
    // The "=" belongs to the prefix, so "--min=5" matches --min but "--minimum" does not. Finding
    // the text at position 0 is the test for a prefix.
    return argument == name || argument.rfind(name + "=", 0) == 0;
}

// The value of an option `name` at argv[i], given after "=" or as the next
// argument (`i` moves on to it); false after writing that it is missing.
bool OptionValue(int argc, char** argv, int& i, const char* name, std::string& value) {
    // The caller has already matched the argument with OptionNamed, so one that is not the bare
    // name must be "--name=value".
    const std::string argument = argv[i];
    if (argument != name) {
        // For "--min=5" this skips the 5 characters of the name and the "=", and leaves "5".
        // "--min=" leaves an empty text, which the caller's number check refuses.
        value = argument.substr(std::strlen(name) + 1);
        return true;
    }
    if (++i == argc) {
        std::fprintf(stderr, "rootline-scan: %s needs a number\n", name);
        return false;
    }
    // Taken whatever it looks like: in "--min --bytes" the value is "--bytes", which then fails as
    // a number instead of being read as an option.
    value = argv[i];
    return true;
}

// Fills `options`; false after writing why the arguments are wrong.
bool ParseArguments(int argc, char** argv, TOptions& options) {
    // Arguments are sorted strictly from left to right, and the first wrong one ends the parsing.
    // Which options go together is checked after the loop, so their order does not matter for
    // that.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Help and version end the parsing at once: later arguments are not looked at, and neither
        // a missing PATH nor a wrong combination is reported. An error further left still comes
        // first.
        if (argument == "--help" || argument == "-h") {
            options.answer = TOptions::ShowHelp;
            return true;
        }
        if (argument == "--version") {
            options.answer = TOptions::ShowVersion;
            return true;
        }
        if (argument == "--bytes") {
            options.bytes = true;
        } else if (argument == "--ncdu") {
            options.ncdu = true;
        } else if (argument == "--merge") {
            options.merge = true;
        } else if (argument == "--changes") {
            options.changes = true;
        } else if (argument == "--allocated") {
            options.allocated = true;
        } else if (argument == "--any-top") {
            options.anyTop = true;
        } else if (OptionNamed(argument, "--min")) {
            std::string value;
            if (!OptionValue(argc, argv, i, "--min", value)) {
                return false;
            }
            // Zero needs its own case because PositiveNumber refuses it, while a least change of 0
            // bytes is a meaningful request.
            options.least = value == "0" ? std::optional<std::int64_t>(0) : PositiveNumber(value);
            if (!options.least) {
                std::fprintf(stderr, "rootline-scan: --min %s: not a number of bytes\n",
                             value.c_str());
                return false;
            }
        } else if (OptionNamed(argument, "--largest")) {
            std::string value;
            if (!OptionValue(argc, argv, i, "--largest", value)) {
                return false;
            }
            options.largest = PositiveNumber(value);
            if (!options.largest) {
                std::fprintf(stderr, "rootline-scan: --largest %s: not a positive number\n",
                             value.c_str());
                return false;
            }
        } else if (OptionNamed(argument, "--cluster") || OptionNamed(argument, "--threads")) {
            const bool cluster = OptionNamed(argument, "--cluster");
            const char* name = cluster ? "--cluster" : "--threads";
            std::string value;
            if (!OptionValue(argc, argv, i, name, value)) {
                return false;
            }
            // Both options share the number check; the reference picks the field to fill, and the
            // upper limits below differ.
            std::optional<std::int64_t>& target = cluster ? options.clusterSize : options.threads;
            target = PositiveNumber(value);
            if (!target || (!cluster && *target > kMostThreads)) {
                std::fprintf(stderr, "rootline-scan: %s %s: not a %s\n", name, value.c_str(),
                             cluster ? "positive number" : "number of threads from 1 to 256");
                return false;
            }
            if (cluster && *target > kLargestCluster) {
                std::fprintf(stderr, "rootline-scan: --cluster %s: more than 1 GiB\n",
                             value.c_str());
                return false;
            }
        } else if (argument.size() > 1 && argument[0] == '-' && argument != "--" &&
                   options.path.empty()) {
            // Reached only while no PATH is known. A lone "-" is short enough to pass as a path,
            // and "--" is handled with the paths below.
            std::fprintf(stderr, "rootline-scan: unknown option %s\n", argument.c_str());
            return false;
        } else if (options.path.empty()) {
            // "--" lets a path start with a dash: "-- -old" takes "-old" and moves past it. A "--"
            // that is the last argument is itself taken as the path.
            options.path = argument == "--" && i + 1 < argc ? argv[++i] : argument;
        } else if (options.merge) {
            // The flag has to be set by now, so --merge must stand before the second EXPORT;
            // otherwise that argument ends in the "only one PATH" error. The same holds for
            // --changes and NEW.
            options.moreExports.push_back(argument);
        } else if (options.changes && options.newer.empty()) {
            options.newer = argument == "--" && i + 1 < argc ? argv[++i] : argument;
        } else {
            std::fprintf(stderr, "rootline-scan: only one PATH, please\n");
            return false;
        }
    }
    if (options.path.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return false;
    }
    if (options.changes && options.newer.empty()) {
        std::fprintf(stderr, "rootline-scan: --changes needs OLD and NEW\n");
        return false;
    }
    // --cluster and --threads are not refused here, since NEW can be a directory that is read now
    // and both apply to that read.
    if (options.changes && (options.merge || options.ncdu || options.bytes || options.largest)) {
        std::fprintf(stderr, "rootline-scan: --changes takes no --bytes, --largest, --ncdu or "
                             "--merge\n");
        return false;
    }
    if (!options.changes && (options.allocated || options.anyTop || options.least)) {
        std::fprintf(stderr, "rootline-scan: --allocated, --min and --any-top go with --changes\n");
        return false;
    }
    // --changes is missing from this list because the check for it above has already refused the
    // pair; --allocated, --min and --any-top have been refused as well by the time this runs.
    if (options.merge && (options.ncdu || options.bytes || options.clusterSize || options.threads ||
                          options.largest)) {
        std::fprintf(stderr, "rootline-scan: --merge takes no other option\n");
        return false;
    }
    // --threads stays allowed, because RunNcdu uses it to choose its walk.
    if (options.ncdu && (options.bytes || options.clusterSize || options.largest)) {
        std::fprintf(stderr, "rootline-scan: --ncdu takes no --bytes, --cluster or --largest\n");
        return false;
    }
    return true;
}

// The top line names the path as given, without trailing slashes.
std::string TopName(const std::string& path) {
    std::string name = path;
    // "/tmp//" becomes "/tmp". The length check keeps the root: "/" stays "/", and "//" is cut to
    // "/".
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    return name;
}

// Finds the allocation unit of the drive that holds a path. A relative path is first put behind
// the working directory, since the conversion to a program path is given an absolute one.
std::int64_t MeasuredClusterSize(const std::string& linuxPath) {
    std::string absolute = linuxPath;
    if (absolute.empty() || absolute[0] != '/') {
        // With a null buffer getcwd allocates the text itself, hence the free below. If it fails,
        // the path is taken from the root, and free accepts the null pointer.
        char* here = ::getcwd(nullptr, 0);
        absolute = std::string(here ? here : "/") + "/" + absolute;
        std::free(here);
    }
    const std::optional<std::string> programPath = LinuxPathToProgram(absolute);
    // A path that has no program form is measured as the top of drive c: instead, so that there is
    // a unit to round to in any case.
    return DetermineClusterSize(programPath ? *programPath : std::string("c:\\"));
}

// The Linux path of a directory of the tree whose top is `top`.
std::string LinuxPathOf(const TUnreadableDirectory& directory, const std::string& top) {
    // Climbing from the node gives the names deepest first, so they are collected here and added
    // in reverse. The climb stops at level 1, the top, whose place `top` takes. With top "/srv",
    // node b inside a, and Below holding "c", the result is "/srv/a/b/c".
    std::vector<std::string_view> names;
    for (const TOutlineNode* node = directory.Node; node->Level() > 1; node = node->Parent()) {
        names.push_back(node->Name());
    }
    std::string path = top;
    auto add = [&path](std::string_view name) {
        // The check avoids a doubled slash when the top is the root: "/" and "etc" give "/etc".
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += name;
    };
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        add(*it);
    }
    // These names lead on from the node, outermost first, so they come after the node's own path.
    for (const std::string& name : directory.Below) {
        add(name);
    }
    return path;
}

// One line per directory that could not be read, as du writes them.
void ReportUnreadable(const std::vector<TUnreadableDirectory>& unreadable, const std::string& top) {
    for (const TUnreadableDirectory& directory : unreadable) {
        // The path is escaped so that a line break inside a name cannot split the message over two
        // lines.
        std::fprintf(stderr, "rootline-scan: cannot read directory '%s': %s\n",
                     EscapedName(LinuxPathOf(directory, top)).c_str(),
                     std::strerror(directory.Error));
    }
}

// A progress line on a terminal, redrawn at most ten times a second.
class TProgressLine : public TReadHost {
public:
    // Asked once, at construction: when standard error goes to a file or a pipe, nothing is drawn
    // and Clear has nothing to erase.
    TProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}

    void PumpMessages(const TReadProgress& progress) override {
        if (!shown_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // The reads may report far more often than a terminal needs; a call within 100 ms of the
        // last drawing is dropped, so the counts left on the screen can lag behind the real ones.
        if (now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        // The carriage return goes back to the start of the line and there is no line break, so
        // the next drawing writes over this one.
        std::fprintf(stderr, "\rdirectories: %lld  files: %lld",
                     static_cast<long long>(progress.Directories),
                     static_cast<long long>(progress.Files));
        std::fflush(stderr);
        drawn_ = true;
    }
    // Call this before writing anything else to standard error, or the message continues on the
    // progress line. The escape sequence erases to the end of the line. A second call does nothing
    // until the line has been drawn again.
    void Clear() {
        if (drawn_) {
            std::fprintf(stderr, "\r\033[K");
            drawn_ = false;
        }
    }

private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// Failures of adds are reported, not raised; the command line shows them.
struct TErrorReport : TOutlineHost {
    // Goes to standard error, so that a message does not mix with the lines on standard output.
    void ShowError(const std::exception& error) override {
        std::fprintf(stderr, "rootline-scan: %s\n", error.what());
    }
};

// The sink handed to the writers of lines and exports. True means that stdio took all the bytes,
// not that they have arrived: a full disk may show only at the flush, so output ends with
// FlushedOut.
bool WriteOut(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Writes the output's end; false after saying that it could not be written.
bool FlushedOut(bool written) {
    // `written` carries the result of the writes before; if one of them failed, the flush is
    // skipped and the failure is reported once, here.
    if (!written || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "rootline-scan: cannot write the output\n");
        return false;
    }
    return true;
}

// Gives a function rather than a number, so that the drive is measured only if the read asks for
// the unit, and not at all with --cluster. It keeps references to both arguments, which must
// outlive it; do not pass a temporary path.
std::function<std::int64_t()> ClusterSizeOf(const TOptions& options, const std::string& path) {
    return [&options, &path] {
        return options.clusterSize ? *options.clusterSize : MeasuredClusterSize(path);
    };
}

// Passes the path inside `options`, so the reference kept by the function stays valid as long as
// the options do.
std::function<std::int64_t()> ClusterSizeOf(const TOptions& options) {
    return ClusterSizeOf(options, options.path);
}

// The --largest lines: file size, allocated size and the path, in bytes.
int RunLargest(const TOptions& options) {
    TProgressLine progress;
    TLargestFilesRead read(&progress);
    // Without --threads the setter is not called, and the read keeps its own default.
    if (options.threads) {
        read.SetReadThreads(static_cast<int>(*options.threads));
    }
    TLargestFiles largest(static_cast<std::size_t>(*options.largest), smFileSize);
    // The read reports progress as it goes and fills `largest`; the paths it leaves there are
    // relative to the top, and `below` completes them.
    const std::int16_t result = read.Read(options.path, largest, ClusterSizeOf(options));
    progress.Clear();
    if (result != 0) {
        std::fprintf(stderr, "rootline-scan: %s: no such directory\n", options.path.c_str());
        return 2;
    }
    const std::string top = TopName(options.path);
    auto below = [&top](const std::string& path) {
        // An empty path is the top itself. The root already ends with a slash: with top "/" the
        // path "etc/hosts" becomes "/etc/hosts", with top "/srv" it becomes "/srv/etc/hosts".
        return path.empty() ? top : top + (top.back() == '/' ? "" : "/") + path;
    };
    std::string lines;
    bool written = true;
    for (const TLargeFile& file : largest.Largest()) {
        lines += std::to_string(file.Size[smFileSize]) + "\t" +
                 std::to_string(file.Size[smAllocatedSize]) + "\t" + EscapedName(below(file.Path)) +
                 "\r\n";
        // Lines are gathered and written once they exceed 65536 bytes, so a large N does not build
        // the whole output in memory.
        if (lines.size() > (1 << 16)) {
            // After a failed write the && skips the later ones, and `written` stays false until
            // FlushedOut reports it.
            written = written && WriteOut(lines);
            lines.clear();
        }
    }
    if (!FlushedOut(written && WriteOut(lines))) {
        return 1;
    }
    // Named after the lines, which stand even when some directories could not be read; the exit
    // status 1 tells that they may be incomplete.
    for (const TUnreadableFolder& folder : read.Unreadable()) {
        std::fprintf(stderr, "rootline-scan: cannot read directory '%s': %s\n",
                     EscapedName(below(folder.Path)).c_str(), std::strerror(folder.Error));
    }
    return read.Unreadable().empty() ? 0 : 1;
}

// Whether the file holds an ncdu export rather than a saved read.
bool HoldsExport(const std::string& fileName) {
    try {
        TInputFile file(fileName);
        // A compressed file is taken for an export without looking inside. If it holds something
        // else, reading it as an export is what reports that.
        if (file.Packing() != TInputFile::TPacking::Plain) {
            return true;
        }
        char start[64];
        // The first 64 bytes, or fewer in a short file, decide between the two formats. The view
        // is as long as the count that was read, since the buffer has no terminating zero.
        return LooksLikeNcduExport(std::string_view(start, file.Read(start, sizeof start)));
    } catch (const EInOutError&) {
        // The export's reading says what is wrong with the file.
        return true;
    }
}

// An ncdu export written as the lines of the tree it holds.
int RunExport(const TOptions& options) {
    TProgressLine progress;
    // Declared outside the try block because the tree below is built from it; the error paths
    // return, so it is filled once the block has been passed.
    std::optional<TNcduExport> exported;
    try {
        TInputFile file(options.path);
        exported = ReadNcduExport(file, [&progress](const TReadProgress& counts) {
            progress.PumpMessages(counts);
            return true;
        });
    } catch (const ENcduExportError& error) {
        // The progress line has to go first, or the message would be written onto its end.
        progress.Clear();
        std::fprintf(stderr, "rootline-scan: %s: %s\n", options.path.c_str(), error.what());
        return 1;
    } catch (const EInOutError& error) {
        progress.Clear();
        std::fprintf(stderr, "rootline-scan: %s: %s\n", options.path.c_str(), error.what());
        return 1;
    }
    progress.Clear();
    TErrorReport errors;
    TOutlineTree tree(&errors);
    TDirectoryRead read(tree);
    // ShowTree sets up the top under the export's own path and hands it to the callback, which
    // adds the folders of the export below it.
    read.ShowTree(exported->TopPath, [&](TOutlineNode& top) {
        AddExportFolders(tree, top, *exported, [&tree](TOutlineNode& node) {
            // An export says that a directory was unreadable but not why, so EIO fills the error
            // field. The message further down leaves the reason out for that cause.
            tree.NoteUnreadable({&node, {}, EIO});
        });
    });
    if (!FlushedOut(WriteScanLines(*tree.TopNode(), exported->TopPath, options.bytes, WriteOut))) {
        return 1;
    }
    // The marks come from the scan that made the export, not from reading the file, but they give
    // status 1 all the same because the sizes may be incomplete.
    for (const TUnreadableDirectory& directory : read.Unreadable()) {
        std::fprintf(stderr, "rootline-scan: the export marks directory '%s' unreadable\n",
                     EscapedName(LinuxPathOf(directory, exported->TopPath)).c_str());
    }
    return read.Unreadable().empty() ? 0 : 1;
}

// The path an export names its top directory by: absolute, without links.
std::string ExportTopName(const std::string& path) {
    // realpath makes "." or a link into the directory's real absolute path. If it fails, the path
    // as given is used without its trailing slashes. It allocates the result, hence the free.
    char* real = ::realpath(path.c_str(), nullptr);
    std::string name = real != nullptr ? real : TopName(path);
    std::free(real);
    return name;
}

// The tree under PATH as an ncdu export, every file named, written as the
// walk goes: no tree is built.
int RunNcdu(const TOptions& options) {
    std::optional<TDirectoryReader> top = OpenReadTop(options.path);
    if (!top) {
        std::fprintf(stderr, "rootline-scan: %s: no such directory\n", options.path.c_str());
        return 2;
    }
    // Both the device and the request to keep the file entries must come before the reader is
    // moved into a walk below; afterwards `top` no longer holds the directory.
    const std::uint64_t device = top->Device();
    top->KeepFileEntries();
    const int threads = options.threads ? static_cast<int>(*options.threads) : DefaultReadThreads();
    std::unique_ptr<TListingSource> walk;
    // One thread needs no reading ahead, so the plain walk is used; both walks give their steps
    // through TListingSource, and the loop below does not depend on which it is.
    if (threads <= 1) {
        walk = std::make_unique<TDirectoryWalk>(std::move(*top));
    } else {
        walk = std::make_unique<TParallelWalk>(std::move(*top), threads);
    }
    TNcduExportWriter writer(WriteOut);
    writer.Begin(kRootlineVersion, static_cast<std::int64_t>(std::time(nullptr)));
    TProgressLine progress;
    TReadProgress counts;
    // The full paths of the directories now open, outermost first. It grows on entering and
    // shrinks on a Leave step, so it is as long as the walk is deep, and its back is the current
    // directory.
    std::vector<std::string> path;
    std::vector<std::pair<std::string, int>> unreadable;
    TWalkStep step;
    while (walk->Next(step)) {
        // Closes the directory entered last. Writer and path have to step back together, or later
        // directories would be named below the wrong parent.
        if (step.Kind == TWalkStep::TKind::Leave) {
            writer.Leave();
            path.pop_back();
            continue;
        }
        // An empty path marks the first step, the top, which gets its absolute name; those below
        // keep the bare name that the walk gives.
        const std::string name = path.empty() ? ExportTopName(options.path) : step.Name;
        // The first entry is the whole top path. Below "/srv" the name "a" gives "/srv/a"; below
        // the root it gives "/a", without a doubled slash.
        path.push_back(path.empty()         ? name
                       : path.back() == "/" ? "/" + name
                                            : path.back() + "/" + name);
        writer.Enter(name, step.Listing, device);
        if (step.Listing.ReadError != 0) {
            // The full path is stored now, because the Leave step drops it from `path`. The
            // messages wait until the progress line is gone and the export is complete.
            unreadable.emplace_back(path.back(), step.Listing.ReadError);
        }
        ++counts.Directories;
        counts.Files += step.Listing.FileCount();
        progress.PumpMessages(counts);
    }
    progress.Clear();
    // Finish ends the export and gives the result of the writing, so it has to run before the
    // flush and after the last Leave.
    if (!FlushedOut(writer.Finish())) {
        return 1;
    }
    for (const auto& [directory, error] : unreadable) {
        std::fprintf(stderr, "rootline-scan: cannot read directory '%s': %s\n",
                     EscapedName(directory).c_str(), std::strerror(error));
    }
    return unreadable.empty() ? 0 : 1;
}

// The exports of parts of one tree written as one export of the whole.
int RunMerge(const TOptions& options) {
    // Works in two passes. The first reads each export fully, to find a broken file before any
    // output and to learn its top path. The second, in WriteMergedExport, opens the files again by
    // name. They must therefore be files that can be read twice, not pipes.
    std::vector<std::string> files{options.path};
    files.insert(files.end(), options.moreExports.begin(), options.moreExports.end());
    std::vector<TMergePart> parts;
    for (const std::string& file : files) {
        try {
            TInputFile input(file);
            // Lives for one turn of the loop, so the trees of all parts are not in memory
            // together; the name and the top path are kept.
            const std::optional<TNcduExport> exported =
                ReadNcduExport(input, [](const TReadProgress&) { return true; });
            parts.push_back({file, exported->TopPath});
        } catch (const ENcduExportError& error) {
            std::fprintf(stderr, "rootline-scan: %s: %s\n", file.c_str(), error.what());
            return 1;
        } catch (const EInOutError& error) {
            std::fprintf(stderr, "rootline-scan: %s: %s\n", file.c_str(), error.what());
            return error.ErrorCode == kIoFileNotFound ? 2 : 1;
        }
    }
    try {
        // An exception other than EMergeError in this second pass, such as a file that has
        // vanished since, goes up to main, which reports it and also returns 1. Part of the output
        // may have been written by then.
        const bool written = WriteMergedExport(
            parts,
            [](const std::string& file) -> std::unique_ptr<TStream> {
                return std::make_unique<TInputFile>(file);
            },
            WriteOut, kRootlineVersion, static_cast<std::int64_t>(std::time(nullptr)));
        return FlushedOut(written) ? 0 : 1;
    } catch (const EMergeError& error) {
        std::fprintf(stderr, "rootline-scan: %s\n", error.what());
        return 1;
    }
}

// The same checks as the read's, to tell a missing path from one that
// cannot be read: 0, or the exit status after saying why not.
int OpenableDirectory(const std::string& path) {
    TDirectoryReader::TOpenResult opened{};
    // Opened just for the result; the real read opens the directory again.
    TDirectoryReader::Open(path, opened);
    if (opened != TDirectoryReader::TOpenResult::Opened) {
        // Copied at once, because fprintf may change errno before strerror is asked.
        const int error = errno;
        std::fprintf(stderr, "rootline-scan: %s: %s\n", path.c_str(), std::strerror(error));
        // Status 2 is kept for a path that does not exist; one that exists but cannot be opened,
        // for example for lack of permission, gives 1.
        return opened == TDirectoryReader::TOpenResult::NotFound ? 2 : 1;
    }
    return 0;
}

// Reads the directory `path` into `tree`, its top named by the path as given:
// 0, or the exit status after saying why not.
int ReadDirectoryInto(const TOptions& options, const std::string& path, TOutlineTree& tree) {
    TProgressLine progress;
    TDirectoryRead read(tree, &progress);
    if (options.threads) {
        read.SetReadThreads(static_cast<int>(*options.threads));
    }
    const std::int16_t result =
        read.ReadLinuxDirectory(path, TopName(path), ClusterSizeOf(options, path));
    progress.Clear();
    if (result != 0) {
        std::fprintf(stderr, "rootline-scan: %s: no such directory\n", path.c_str());
        return 2;
    }
    return 0;
}

// Hands the saved read in `fileName` to `sink`: 0, or the exit status after
// saying why not.
int ReadSavedInto(const std::string& fileName, TSavedDirectorySink& sink) {
    try {
        ReadSavedReadFile(fileName, sink);
    } catch (const ESavedReadError& error) {
        std::fprintf(stderr, "rootline-scan: %s\n", error.what());
        return 1;
    } catch (const EInOutError& error) {
        std::fprintf(stderr, "rootline-scan: %s\n", error.what());
        // As with a directory, a missing file gives 2 and another input error gives 1.
        return error.ErrorCode == kIoFileNotFound ? 2 : 1;
    }
    return 0;
}

// The same into the nodes of `tree`, giving its top's path.
int ReadSavedInto(const std::string& fileName, TOutlineTree& tree, std::string& topPath) {
    TSavedTreeBuilder builder(tree);
    const int status = ReadSavedInto(fileName, builder);
    if (status == 0) {
        // Run only after the whole file was accepted. On a failure the tree may be partly filled
        // and topPath is unchanged, so callers return the status without using either.
        builder.Finish();
        topPath = builder.TopPath();
    }
    return status;
}

// A saved read written back as its lines, from the tree it holds.
int RunSavedRead(const TOptions& options) {
    TErrorReport errors;
    TOutlineTree tree(&errors);
    std::string topPath;
    if (const int status = ReadSavedInto(options.path, tree, topPath); status != 0) {
        return status;
    }
    return FlushedOut(WriteScanLines(*tree.TopNode(), topPath, options.bytes, WriteOut)) ? 0 : 1;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a directory counts as one. A path that does not exist gives
    // false and is then reported by whoever opens it as a file.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether OLD and NEW are reads of one folder; a directory read now also
// stands for its absolute path.
bool SameTops(const std::string& thenTop, const std::string& nowTop, bool nowRead) {
    if (SameReadTop(thenTop, nowTop)) {
        return true;
    }
    // A directory read now may be given as "." or through a link, while OLD holds "/srv/data"; its
    // real path is the second chance to match. A saved NEW gets none, because its top path need
    // not exist on this machine.
    char* real = nowRead ? ::realpath(nowTop.c_str(), nullptr) : nullptr;
    const bool same = real != nullptr && SameReadTop(thenTop, real);
    std::free(real);
    return same;
}

// The folders that changed from the saved read OLD to NEW, a saved read or
// a directory read now.
int RunChanges(const TOptions& options) {
    // Checked first, to give a clear message instead of a failed read of the file.
    if (IsDirectory(options.path)) {
        std::fprintf(stderr, "rootline-scan: %s: a directory, not a saved read\n",
                     options.path.c_str());
        return 2;
    }
    TErrorReport errors;
    TOutlineTree then(&errors);
    std::string thenTop;
    if (const int status = ReadSavedInto(options.path, then, thenTop); status != 0) {
        return status;
    }
    // Made after OLD has been read completely, because NEW is compared against that tree as it
    // comes in. The measure chosen here decides which size counts as a change.
    TChangeTree changes(then, options.allocated ? smAllocatedSize : smFileSize);
    // A saved read comes line by line into the comparison; a directory is
    // read whole first.
    TOutlineTree now(&errors);
    const bool nowRead = IsDirectory(options.newer);
    if (nowRead) {
        // Tells a missing directory (2) from one that cannot be opened (1); ReadDirectoryInto by
        // itself reports both as missing.
        if (const int status = OpenableDirectory(options.newer); status != 0) {
            return status;
        }
        if (const int status = ReadDirectoryInto(options, options.newer, now); status != 0) {
            return status;
        }
        // Feeds the finished tree into the same sink that a saved read fills below, so the
        // comparison treats both kinds of NEW alike.
        StreamTree(*now.TopNode(), TopName(options.newer), changes);
    } else if (const int status = ReadSavedInto(options.newer, changes); status != 0) {
        return status;
    }
    // Known only after NEW has gone through the comparison, so the check of the tops comes this
    // late, but still before the first line of output.
    const std::string nowTop = changes.NewerTopPath();
    if (!options.anyTop && !SameTops(thenTop, nowTop, nowRead)) {
        std::fprintf(stderr,
                     "rootline-scan: %s is a read of %s, %s of %s: not the same folder "
                     "(--any-top compares them anyway)\n",
                     options.path.c_str(), EscapedName(thenTop).c_str(), options.newer.c_str(),
                     EscapedName(nowTop).c_str());
        return 1;
    }
    // Without --min the least change is 0 bytes, which leaves out no change for its size.
    if (!FlushedOut(changes.WriteLines(nowTop, options.least.value_or(0), WriteOut))) {
        return 1;
    }
    // With a saved NEW nothing was read into `now`, so there are no directories to name and the
    // status is 0.
    ReportUnreadable(now.Unreadable(), nowTop);
    return now.Unreadable().empty() ? 0 : 1;
}

// Picks the one job to do. Merge and changes come first, because their arguments are files or have
// checks of their own, and the tests of PATH below do not fit them.
int Run(const TOptions& options) {
    if (options.merge) {
        return RunMerge(options);
    }
    if (options.changes) {
        return RunChanges(options);
    }
    struct stat info {};
    // A PATH that is no directory is read as an export or a saved read. With --ncdu this is
    // skipped, so a file there fails the directory check below. A path that stat cannot find also
    // goes on to that check, which gives the reason.
    if (!options.ncdu && ::stat(options.path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        return HoldsExport(options.path) ? RunExport(options) : RunSavedRead(options);
    }
    if (const int status = OpenableDirectory(options.path); status != 0) {
        return status;
    }
    if (options.largest) {
        return RunLargest(options);
    }
    if (options.ncdu) {
        return RunNcdu(options);
    }
    TErrorReport errors;
    TOutlineTree tree(&errors);
    // Without --largest or --ncdu the tree is read whole before its first line is written, since a
    // directory's line holds the size of everything below it.
    if (const int status = ReadDirectoryInto(options, options.path, tree); status != 0) {
        return status;
    }
    if (!FlushedOut(
            WriteScanLines(*tree.TopNode(), TopName(options.path), options.bytes, WriteOut))) {
        return 1;
    }
    // The messages follow the complete output; what could be read has been written, and status 1
    // marks it as incomplete.
    ReportUnreadable(tree.Unreadable(), TopName(options.path));
    return tree.Unreadable().empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseArguments(argc, argv, options)) {
        // ParseArguments has already written the reason, or the usage text when no path was given.
        return 2;
    }
    if (options.answer == TOptions::ShowHelp) {
        // Help that was asked for goes to standard output with status 0; the same text for a
        // missing path goes to standard error with status 2.
        std::printf("%s", kUsage);
        return 0;
    }
    if (options.answer == TOptions::ShowVersion) {
        std::printf("rootline-scan %s\n", kRootlineVersion);
        return 0;
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        // Catches what the Run functions let through, such as running out of memory, so that it
        // ends in a message and status 1 instead of an abort.
        std::fprintf(stderr, "rootline-scan: the read failed: %s\n", error.what());
        return 1;
    }
}
