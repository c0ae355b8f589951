#include "tree/read/TreeBuilder.h"

#include "tree/SizeMode.h"
#include "tree/SizeSum.h"
#include "tree/read/ClusterSize.h"

#include <algorithm>

namespace {

constexpr std::int32_t kDeepestLevel = 256;

// A file occupies its length, or its blocks when they hold less (a sparse or
// compressed file), rounded up to whole units.
std::int64_t AllocatedSize(std::int64_t size, std::int64_t blocks, std::int64_t clusterSize) {
    constexpr std::int64_t kBlockBytes = 512;
    const std::int64_t occupied =
        blocks < size / kBlockBytes + 1 ? std::min(size, blocks * kBlockBytes) : size;
    return RoundUpToCluster(occupied, clusterSize);
}

} // namespace

TTreeBuilder::TTreeBuilder(TOutlineTree& tree, std::int64_t clusterSize)
    : tree_(tree), clusterSize_(clusterSize) {}

bool TTreeBuilder::Build(TOutlineNode* top, TListingSource& source, const TContinue& keepGoing) {
    frames_.clear();
    linkedFilesSeen_.clear();
    progress_ = {};
    unreadable_.clear();
    TWalkStep step;
    while (source.Next(step)) {
        if (step.Kind == TWalkStep::TKind::Leave) {
            LeaveDirectory();
            continue;
        }
        if (!keepGoing(progress_)) {
            return false;
        }
        ScanDirectory(top, step);
    }
    return true;
}

void TTreeBuilder::ScanDirectory(TOutlineNode* top, const TWalkStep& step) {
    ++progress_.Directories;
    progress_.Files += step.Listing.FileCount();
    if (frames_.empty()) {
        frames_.push_back({top, topLevel_ >= 0 ? topLevel_ : top->Level(), true, {}});
    } else {
        const TFrame parent = frames_.back();
        if (parent.Level < kDeepestLevel) {
            frames_.push_back(
                {tree_.AppendNewChild(parent.Node, step.Name), parent.Level + 1, true, {}});
        } else {
            frames_.push_back({parent.Node, parent.Level, false, step.Name});
        }
    }
    AddFiles(frames_.back().Node, step.Listing);
    if (step.Listing.ReadError != 0) {
        NoteUnreadable(step.Listing.ReadError);
    }
}

void TTreeBuilder::NoteUnreadable(int error) {
    TUnreadableDirectory unreadable;
    unreadable.Node = frames_.back().Node;
    unreadable.Error = error;
    if (frames_.back().OwnNode) {
        frames_.back().Node->Unreadable = true;
    } else {
        for (const TFrame& frame : frames_) {
            if (!frame.OwnNode) {
                unreadable.Below.push_back(frame.Name);
            }
        }
    }
    unreadable_.push_back(std::move(unreadable));
}

void TTreeBuilder::AddFiles(TOutlineNode* node, const TDirectoryListing& listing) {
    std::int64_t bytes = 0;
    std::int64_t allocated = 0;
    for (const std::int64_t size : listing.FileSizes) {
        AddSize(bytes, size);
        AddSize(allocated, RoundUpToCluster(size, clusterSize_));
    }
    for (const TSparseFile& file : listing.SparseFiles) {
        AddSize(bytes, file.Size);
        AddSize(allocated, AllocatedSize(file.Size, file.Blocks, clusterSize_));
    }
    // A file with several links occupies its space once, at its first entry.
    for (const TLinkedFile& file : listing.LinkedFiles) {
        AddSize(bytes, file.Size);
        if (linkedFilesSeen_.insert({file.Device, file.Inode}).second) {
            AddSize(allocated, AllocatedSize(file.Size, file.Blocks, clusterSize_));
        }
    }
    AddSize(progress_.Bytes, bytes);
    const std::uint64_t files = node->FileCount + static_cast<std::uint64_t>(listing.FileCount());
    node->FileCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(files, UINT32_MAX));
    AddSize(node->OwnSize[smFileSize], bytes);
    AddSize(node->OwnSize[smAllocatedSize], allocated);
}

void TTreeBuilder::LeaveDirectory() {
    if (frames_.empty()) {
        return;
    }
    const TFrame frame = frames_.back();
    frames_.pop_back();
    if (!frame.OwnNode) {
        return;
    }
    TOutlineNode* node = frame.Node;
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        AddSize(node->TotalSize[mode], node->OwnSize[mode]);
        if (!frames_.empty()) {
            AddSize(frames_.back().Node->TotalSize[mode], node->TotalSize[mode]);
        }
    }
}
