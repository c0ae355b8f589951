#include "tree/read/DirectoryRead.h"

#include "platform/ChangeTime.h"
#include "platform/EInOutError.h"
#include "platform/OpenFileLimit.h"
#include "platform/Paths.h"
#include "tree/SizeText.h"
#include "tree/read/ClusterSize.h"
#include "tree/read/DirectoryWalk.h"
#include "tree/read/ParallelWalk.h"
#include "tree/read/ReadError.h"

#include <functional>
#include <new>
#include <utility>

namespace {

TReadHost& SilentReadHost() {
    static TReadHost host;
    return host;
}

// The directory a read starts from; none when nothing is there. One that
// exists but cannot be read is a top without entries, but one that cannot be
// opened for want of descriptors fails the read.
std::optional<TDirectoryReader> Opened(TDirectoryReader top, TDirectoryReader::TOpenResult result,
                                       const std::string& linuxPath) {
    if (result == TDirectoryReader::TOpenResult::NotFound ||
        result == TDirectoryReader::TOpenResult::OtherDevice) {
        return std::nullopt;
    }
    if (result == TDirectoryReader::TOpenResult::NoDescriptors) {
        throw OutOfDescriptors(linuxPath);
    }
    return top;
}

std::optional<TDirectoryReader> OpenTop(const std::string& linuxPath) {
    TDirectoryReader::TOpenResult result{};
    TDirectoryReader top = TDirectoryReader::Open(linuxPath, result);
    return Opened(std::move(top), result, linuxPath);
}

} // namespace

std::optional<TDirectoryReader> OpenReadTop(const std::string& linuxPath) {
    return OpenTop(linuxPath);
}

TDirectoryRead::TDirectoryRead(TOutlineTree& tree, TReadHost* host)
    : tree_(tree), host_(host ? host : &SilentReadHost()), readThreads_(DefaultReadThreads()) {}

std::unique_ptr<TListingSource> TDirectoryRead::DiskWalk(TDirectoryReader top) {
    if (readThreads_ <= 1) {
        return std::make_unique<TDirectoryWalk>(std::move(top));
    }
    // While the next listing is still being read, the window goes on
    // answering and a cancel reaches the workers at once.
    TReadAheadLimits limits;
    if (descriptorReserve_ > 0) {
        limits.Descriptors = ReadDescriptorBudget(descriptorReserve_);
    }
    return std::make_unique<TParallelWalk>(
        std::move(top), readThreads_,
        [this] {
            host_->PumpMessages(progress_);
            return !cancelRead_;
        },
        limits);
}

std::int16_t TDirectoryRead::ReadDirectories(const std::string& programPath, TReadPlace place) {
    // A read started from the message pump of a running read would destroy
    // nodes that the running one still holds.
    if (Busy()) {
        return -1;
    }
    cancelRead_ = false;
    measureClusterSize_ = [programPath] { return DetermineClusterSize(programPath); };
    std::string path = programPath;
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    const std::optional<std::string> linuxPath =
        ProgramPathToLinux(path.size() == 2 && path[1] == ':' ? path + "\\" : path);
    if (!linuxPath) {
        return -1;
    }
    readPath_ = *linuxPath;
    std::optional<TDirectoryReader> top = OpenTop(*linuxPath);
    if (!top) {
        return -1;
    }
    const std::unique_ptr<TListingSource> walk = DiskWalk(std::move(*top));
    // A folder below a drive's top is named by its last name, short as the
    // drive's "c:"; the path above it goes into the reported path only.
    const std::size_t last = path.rfind('\\');
    if (last == std::string::npos) {
        return Read(*walk, path, place);
    }
    return Read(*walk, path.substr(last + 1), place, path.substr(0, last));
}

std::int16_t TDirectoryRead::ReadLinuxDirectory(const std::string& linuxPath,
                                                const std::string& topName,
                                                std::int64_t clusterSize) {
    return ReadLinuxDirectory(linuxPath, topName, [clusterSize] { return clusterSize; });
}

std::int16_t
TDirectoryRead::ReadLinuxDirectory(const std::string& linuxPath, const std::string& topName,
                                   const std::function<std::int64_t()>& measureClusterSize) {
    if (Busy()) {
        return -1;
    }
    cancelRead_ = false;
    measureClusterSize_ = measureClusterSize;
    readPath_ = linuxPath;
    std::optional<TDirectoryReader> top = OpenTop(linuxPath);
    if (!top) {
        return -1;
    }
    const std::unique_ptr<TListingSource> walk = DiskWalk(std::move(*top));
    return Read(*walk, topName, TReadPlace::InPlace);
}

std::int16_t TDirectoryRead::ReadListings(TListingSource& source, const std::string& topName,
                                          std::int64_t clusterSize, TReadPlace place) {
    if (Busy()) {
        return -1;
    }
    cancelRead_ = false;
    measureClusterSize_ = [clusterSize] { return clusterSize; };
    readPath_ = topName;
    return Read(source, topName, place);
}

std::int16_t TDirectoryRead::ShowTree(const std::string& topName,
                                      const std::function<void(TOutlineNode& top)>& fill) {
    if (Busy()) {
        return -1;
    }
    cancelRead_ = false;
    pathAboveTop_.clear();
    return Fill(topName, [&](TOutlineNode& top) {
        fill(top);
        Finish(top);
        return std::int16_t(0);
    });
}

std::int16_t TDirectoryRead::ShowTreeOf(TOutlineTree& fresh) {
    if (Busy() || fresh.TopNode() == nullptr) {
        return -1;
    }
    cancelRead_ = false;
    pathAboveTop_.clear();
    tree_.TakeTreeOf(fresh);
    Finish(*tree_.TopNode());
    return 0;
}

std::int16_t TDirectoryRead::Read(TListingSource& source, const std::string& topName,
                                  TReadPlace place, const std::string& pathAboveTop) {
    // A read that does not end well leaves what was shown, and its path.
    std::string shownAbove = std::exchange(pathAboveTop_, pathAboveTop);
    lastReadStart_ = FileClockNow();
    std::int16_t result = -1;
    try {
        if (place == TReadPlace::Beside) {
            result = ReadBeside(source, topName);
        } else {
            clusterSize_ = 0;
            result = Fill(topName, [&](TOutlineNode& top) { return Build(source, top); });
        }
    } catch (...) {
        pathAboveTop_ = std::move(shownAbove);
        throw;
    }
    if (result != 0) {
        pathAboveTop_ = std::move(shownAbove);
    }
    return result;
}

std::int16_t TDirectoryRead::ReadBeside(TListingSource& source, const std::string& topName) {
    TOutlineTree fresh;
    TOutlineNode* top = fresh.NodeAt(fresh.AddChildAt(0, topName));
    // The tree shown keeps its unit until the new one takes its place.
    std::int64_t unit = 0;
    TTreeBuilder builder(fresh, [&unit, measure = std::exchange(measureClusterSize_, {})] {
        unit = measure ? measure() : 0;
        return unit;
    });
    TLinkedFiles linked;
    if (keepLinked_) {
        linked.Begin("", true);
        ReportLinks(builder, *top, "", linked);
    }
    if (!BuildBeside(fresh, builder, *top, source)) {
        return -1;
    }
    clusterSize_ = unit;
    tree_.TakeTreeOf(fresh);
    bool ignored = false;
    linked.End(ignored);
    linked_ = std::move(linked);
    Finish(*tree_.TopNode());
    return 0;
}

bool TDirectoryRead::BuildBeside(TOutlineTree& fresh, TTreeBuilder& builder, TOutlineNode& top,
                                 TListingSource& source) {
    progress_ = {};
    readingBeside_ = true;
    bool complete = false;
    try {
        complete = builder.Build(&top, source, [this](const TReadProgress& progress) {
            progress_ = progress;
            host_->PumpMessages(progress);
            return !cancelRead_;
        });
    } catch (const std::bad_alloc&) {
        readingBeside_ = false;
        fresh.ClearTreeAtOnce();
        throw EOutOfMemory(readPath_);
    } catch (...) {
        readingBeside_ = false;
        tree_.DisposeTreeOf(fresh);
        throw;
    }
    readingBeside_ = false;
    progress_ = builder.Progress();
    if (!complete || cancelRead_) {
        tree_.DisposeTreeOf(fresh);
        return false;
    }
    return true;
}

std::int16_t TDirectoryRead::Fill(const std::string& topName,
                                  const std::function<std::int16_t(TOutlineNode& top)>& build) {
    tree_.ClearTree();
    linked_.Clear();
    host_->TreeCleared();
    const std::int32_t topIndex = tree_.AddChildAt(0, topName);
    TOutlineNode* top = tree_.NodeAt(topIndex);

    // Painting stays off and the rows stay put until the end, also when the
    // build raises.
    reading_ = true;
    tree_.BeginTreeUpdate();
    std::int16_t result = 0;
    try {
        result = build(*top);
    } catch (...) {
        EndRead();
        throw;
    }
    EndRead();
    return result;
}

std::int16_t TDirectoryRead::Build(TListingSource& source, TOutlineNode& top) {
    // A drive's unit is measured once its top directory is listed.
    TTreeBuilder builder(tree_, [this, measure = std::exchange(measureClusterSize_, {})] {
        if (measure) {
            clusterSize_ = measure();
        }
        return clusterSize_;
    });
    if (keepLinked_) {
        linked_.Begin("", true);
        ReportLinks(builder, top, "", linked_);
    }
    progress_ = {};
    bool complete = false;
    try {
        complete = builder.Build(&top, source, [this](const TReadProgress& progress) {
            progress_ = progress;
            host_->PumpMessages(progress);
            return !cancelRead_;
        });
    } catch (const EInOutError&) {
        // The read itself failed: a tree read in part would show wrong totals.
        tree_.ClearTree();
        tree_.Host().Repaint();
        throw;
    } catch (const std::bad_alloc&) {
        // What the nodes held is free again for the message.
        tree_.ClearTreeAtOnce();
        tree_.Host().Repaint();
        throw EOutOfMemory(readPath_);
    }
    progress_ = builder.Progress();
    if (!complete || cancelRead_) {
        tree_.ClearTree();
        linked_.Clear();
        tree_.Host().Repaint();
        return -1;
    }
    bool ignored = false;
    linked_.End(ignored);
    Finish(top);
    return 0;
}

void TDirectoryRead::Finish(TOutlineNode& top) {
    host_->TreeRead();
    const std::int64_t total = top.TotalSize[host_->SizeMode()];
    host_->SetBarScale(total == 0 ? 1 : total);
    top.SetExpanded(true);
    host_->LayOutBars();
    ReportPath();
}

std::string TDirectoryRead::PathAsRead(const TOutlineNode& node,
                                       const std::string& readTopPath) const {
    std::string path = readTopPath;
    for (const std::string& name : tree_.NamesBelowRead(node)) {
        path += (path.ends_with('/') ? "" : "/") + name;
    }
    return path;
}

std::optional<TDirectoryReader> TDirectoryRead::OpenAsRead(const TOutlineNode& node,
                                                           const std::string& readTopPath) const {
    // Reached as it was read, so that a folder swapped for a link or a
    // mount meanwhile is no longer there.
    TDirectoryReader::TOpenResult result{};
    TDirectoryReader opened =
        TDirectoryReader::OpenWithoutLinks(readTopPath, tree_.NamesBelowRead(node), result);
    return Opened(std::move(opened), result, PathAsRead(node, readTopPath));
}

std::int16_t TDirectoryRead::ReadSubtree(TOutlineNode& node, const std::string& readTopPath) {
    if (Busy()) {
        return -1;
    }
    cancelRead_ = false;
    readPath_ = PathAsRead(node, readTopPath);
    std::optional<TDirectoryReader> top = OpenAsRead(node, readTopPath);
    if (!top) {
        return -1;
    }
    const std::unique_ptr<TListingSource> walk = DiskWalk(std::move(*top));
    return ReplaceFrom(*walk, node);
}

std::int16_t TDirectoryRead::ReadSubtreeListings(TOutlineNode& node, TListingSource& source) {
    if (Busy()) {
        return -1;
    }
    cancelRead_ = false;
    readPath_ = std::string(node.Name());
    return ReplaceFrom(source, node);
}

TDirectoryRead::TSubtreeRead::TSubtreeRead(const TDirectoryRead& read, const TOutlineNode& node)
    : Top(Fresh.NodeAt(Fresh.AddChildAt(0, std::string(node.Name())))),
      Builder(Fresh, read.clusterSize_), Folder(read.FolderPath(node)) {
    Builder.PlaceTopAtLevel(node.Level());
    if (read.keepLinked_) {
        ReportLinks(Builder, *Top, Folder, Met);
    }
}

std::int16_t TDirectoryRead::ReplaceFrom(TListingSource& source, TOutlineNode& node) {
    lastReadStart_ = FileClockNow();
    TSubtreeRead read(*this, node);
    if (!BuildBeside(read.Fresh, read.Builder, *read.Top, source)) {
        return -1;
    }
    tree_.ReplaceSubtree(&node, read.Top);
    TakeLinks(read.Folder, true, read.Met);
    return 0;
}

void TDirectoryRead::RemoveSubtree(TOutlineNode& node) {
    const std::string folder = FolderPath(node);
    tree_.RemoveSubtree(&node);
    TakeLinks(folder, true, {});
}

namespace {

// The path of a node below `top` of its tree, which stands at `topPath`.
std::string PathFrom(const TOutlineNode& node, const TOutlineNode& top,
                     const std::string& topPath) {
    std::vector<std::string_view> names;
    for (const TOutlineNode* at = &node; at && at != &top; at = at->Parent()) {
        names.push_back(at->Name());
    }
    std::string path = topPath;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) {
            path += '/';
        }
        path += *name;
    }
    return path;
}

// The files of one folder arrive together: its path is found once.
class TFolderPaths {
public:
    TFolderPaths(const TOutlineNode& top, std::string topPath)
        : top_(top), topPath_(std::move(topPath)) {}
    const std::string& Of(const TOutlineNode& node) {
        if (&node != last_) {
            last_ = &node;
            path_ = PathFrom(node, top_, topPath_);
        }
        return path_;
    }

private:
    const TOutlineNode& top_;
    std::string topPath_;
    const TOutlineNode* last_ = nullptr;
    std::string path_;
};

} // namespace

void TDirectoryRead::ReportLinks(TTreeBuilder& builder, const TOutlineNode& top,
                                 const std::string& topPath, TLinkedFiles& linked) {
    builder.ReportLinkedFiles(
        [&linked, paths = std::make_shared<TFolderPaths>(top, topPath)](
            const TOutlineNode& folder, const TLinkedFile& file, std::int64_t allocated) {
            linked.Met(paths->Of(folder), file, allocated);
        });
}

void TDirectoryRead::ReportLinks(TTreeBuilder& builder, const TOutlineNode& top,
                                 const std::string& topPath, std::vector<TMetLink>& met) {
    builder.ReportLinkedFiles(
        [&met, paths = std::make_shared<TFolderPaths>(top, topPath)](
            const TOutlineNode& folder, const TLinkedFile& file, std::int64_t allocated) {
            met.push_back({paths->Of(folder), file, allocated});
        });
}

void TDirectoryRead::TakeLinks(const std::string& folder, bool subtree,
                               const std::vector<TMetLink>& met) {
    if (!keepLinked_) {
        return;
    }
    linked_.Begin(folder, subtree);
    for (const TMetLink& link : met) {
        linked_.Met(link.Folder, link.File, link.Allocated);
    }
    bool unaccounted = false;
    for (const auto& [path, add] : linked_.End(unaccounted)) {
        TOutlineNode* node = tree_.ReadNode();
        std::size_t at = 0;
        while (node && at < path.size()) {
            const std::size_t end = std::min(path.find('/', at), path.size());
            node = ChildNamed(*node, std::string_view(path).substr(at, end - at));
            at = end + 1;
        }
        if (node) {
            tree_.AddOwnSizes(node, add);
        }
    }
    linksUnaccounted_ = linksUnaccounted_ || unaccounted;
}

std::string TDirectoryRead::FolderPath(const TOutlineNode& node) const {
    std::string path;
    for (const std::string& name : tree_.NamesBelowRead(node)) {
        if (!path.empty()) {
            path += '/';
        }
        path += name;
    }
    return path;
}

void TDirectoryRead::EndRead() {
    // A cancelled read emptied the tree, which closed the bracket already.
    try {
        if (tree_.UpdateDepth() > 0) {
            tree_.EndTreeUpdate();
        }
    } catch (...) {
        reading_ = false;
        throw;
    }
    reading_ = false;
}

void TDirectoryRead::ReportPath() {
    host_->PathChanged(ReportedPath(tree_, pathAboveTop_));
}

std::string ReportedPath(const TOutlineTree& tree, const std::string& pathAboveTop) {
    const TOutlineNode* top = tree.TopNode();
    if (!top) {
        return {};
    }
    std::string path = tree.ZoomParent() ? tree.ZoomParent()->NodePath() + tree.ItemSeparator +
                                               std::string(top->Name())
                                         : std::string(top->Name());
    if (!pathAboveTop.empty()) {
        path = pathAboveTop + tree.ItemSeparator + path;
    }
    path = FirstCharacters(path, 79);
    if (!path.empty() && path.back() == ':') {
        path += '\\';
    }
    return path;
}
