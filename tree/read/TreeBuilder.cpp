#include "tree/read/TreeBuilder.h"

#include "tree/SizeMode.h"
#include "tree/SizeSum.h"
#include "tree/read/ClusterSize.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int32_t kDeepestLevel = 256;

} // namespace

TTreeBuilder::TTreeBuilder(TOutlineTree& tree, std::int64_t clusterSize)
    : tree_(tree), clusterSize_(clusterSize) {}

TTreeBuilder::TTreeBuilder(TOutlineTree& tree, TMeasure measureClusterSize)
    : tree_(tree), measureClusterSize_(std::move(measureClusterSize)) {}

bool TTreeBuilder::Build(TOutlineNode* top, TListingSource& source, const TContinue& keepGoing) {
    frames_.clear();
    linkedFilesSeen_.clear();
    progress_ = {};
    TWalkStep step;
    while (source.Next(step)) {
        if (step.Kind == TWalkStep::TKind::Leave) {
            LeaveDirectory();
            continue;
        }
        if (!keepGoing(progress_)) {
            return false;
        }
        if (measureClusterSize_) {
            clusterSize_ = measureClusterSize_();
            measureClusterSize_ = {};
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
        const TFrame& parent = frames_.back();
        if (parent.Level < kDeepestLevel) {
            TFrame frame{tree_.AppendNewChild(parent.Node, step.Name), parent.Level + 1, true, {}};
            frame.NodeFrame = frames_.size();
            frames_.push_back(frame);
        } else {
            TFrame frame{parent.Node, parent.Level, false, step.Name};
            frame.NodeFrame = parent.NodeFrame;
            frames_.push_back(std::move(frame));
        }
    }
    if (frames_.back().OwnNode) {
        // The subdirectories still to come, in one allocation of their number.
        frames_.back().Node->ReserveChildren(step.SubdirectoryCount);
    }
    AddFiles(frames_[frames_.back().NodeFrame], step.Listing);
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
    tree_.NoteUnreadable(std::move(unreadable));
}

void TTreeBuilder::AddFiles(TFrame& frame, const TDirectoryListing& listing) {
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
        const std::int64_t space = AllocatedSize(file.Size, file.Blocks, clusterSize_);
        if (linkedFilesSeen_.insert({file.Device, file.Inode}).second) {
            AddSize(allocated, space);
        }
        if (linkedMet_) {
            linkedMet_(*frame.Node, file, space);
        }
    }
    AddSize(progress_.Bytes, bytes);
    TOutlineNode* node = frame.Node;
    const std::uint64_t files = node->FileCount + static_cast<std::uint64_t>(listing.FileCount());
    node->FileCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(files, UINT32_MAX));
    AddSize(frame.Own[smFileSize], bytes);
    AddSize(frame.Own[smAllocatedSize], allocated);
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
    // The children's totals are whole now: they have all been left.
    frame.Node->ShrinkChildren();
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        frame.Node->SumTotal(mode, frame.Own[mode]);
    }
}
