#include "tree/read/DirectoryWalk.h"

#include "tree/NameOrder.h"

#include <algorithm>

TDirectoryWalk::TDirectoryWalk(TDirectoryReader top)
    : top_(std::move(top)), openDirectories_(OpenDirectoryBudget()) {}

void TDirectoryWalk::Enter(TDirectoryReader directory, std::string name, TWalkStep& step) {
    step.Kind = TWalkStep::TKind::Enter;
    step.Name = std::move(name);
    step.Listing = TDirectoryListing{};
    directory.ReadListing(step.Listing);
    TFrame frame;
    frame.Device = directory.Device();
    frame.Inode = directory.Inode();
    frame.Directory = std::move(directory);
    frame.Subdirectories = std::move(step.Listing.Subdirectories);
    std::sort(frame.Subdirectories.begin(), frame.Subdirectories.end(), NameLess);
    step.SubdirectoryCount = frame.Subdirectories.size();
    step.Listing.Subdirectories.clear();
    step.Listing.LargeSubdirectories.clear();
    frames_.push_back(std::move(frame));
    if (frames_.size() > openDirectories_) {
        frames_[frames_.size() - 1 - openDirectories_].Directory = TDirectoryReader();
    }
}

void TDirectoryWalk::Leave() {
    TFrame left = std::move(frames_.back());
    frames_.pop_back();
    if (frames_.empty()) {
        return;
    }
    // The directory the walk comes back to is opened again even when nothing
    // is left to read in it: its own parent is opened from it in turn.
    TFrame& parent = frames_.back();
    if (!parent.Directory.IsOpen()) {
        TDirectoryReader::TOpenResult result{};
        parent.Directory = left.Directory.OpenParent(parent.Device, parent.Inode, result);
        // Nothing else is open to give way: the directories above are closed too.
        if (result == TDirectoryReader::TOpenResult::NoDescriptors) {
            throw left.Directory.OutOfDescriptors("..");
        }
        // Moved away meanwhile: what is left of it cannot be found again.
        if (!parent.Directory.IsOpen()) {
            parent.NextChild = parent.Subdirectories.size();
        }
    }
}

TDirectoryReader TDirectoryWalk::OpenChild(const TFrame& frame, const std::string& name,
                                           TDirectoryReader::TOpenResult& result) {
    TDirectoryReader child = frame.Directory.OpenChild(name, result);
    if (result != TDirectoryReader::TOpenResult::NoDescriptors) {
        return child;
    }
    // The directories above are opened again from below when the walk comes
    // back to them; their descriptors are given up for this one.
    for (TFrame& above : frames_) {
        if (&above != &frame) {
            above.Directory = TDirectoryReader();
        }
    }
    child = frame.Directory.OpenChild(name, result);
    if (result == TDirectoryReader::TOpenResult::NoDescriptors) {
        throw frame.Directory.OutOfDescriptors(name);
    }
    return child;
}

bool TDirectoryWalk::Next(TWalkStep& step) {
    if (!started_) {
        started_ = true;
        Enter(std::move(top_), std::string(), step);
        return true;
    }
    while (!frames_.empty()) {
        TFrame& frame = frames_.back();
        while (frame.NextChild < frame.Subdirectories.size()) {
            std::string name = std::move(frame.Subdirectories[frame.NextChild++]);
            TDirectoryReader::TOpenResult result{};
            TDirectoryReader child = OpenChild(frame, name, result);
            // Gone since it was listed, or a mount point: no node. A directory
            // that cannot be opened is a node without entries.
            if (result == TDirectoryReader::TOpenResult::NotFound ||
                result == TDirectoryReader::TOpenResult::OtherDevice) {
                continue;
            }
            Enter(std::move(child), std::move(name), step);
            return true;
        }
        Leave();
        step.Kind = TWalkStep::TKind::Leave;
        return true;
    }
    return false;
}
