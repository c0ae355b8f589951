/*
 * Replays a directory tree held in memory as Enter and Leave steps, one per call of Next, with a
 * stack of frames in place of recursion. The frames point into the caller's tree, which must
 * outlive the walk unchanged.
 */
#include "tree/read/MemoryListing.h"

#include "tree/NameOrder.h"

#include <algorithm>

void TMemoryListing::Enter(const TMemoryDirectory& directory, TWalkStep& step) {
    step.Kind = TWalkStep::TKind::Enter;
    step.Name = directory.Name;
    step.Listing.FileSizes = directory.FileSizes;
    step.Listing.SparseFiles = directory.SparseFiles;
    step.Listing.LinkedFiles = directory.LinkedFiles;
    step.Listing.Subdirectories.clear();
    step.SubdirectoryCount = directory.Subdirectories.size();
    step.Listing.ReadError = directory.ReadError;
    // Sorted as names held side by side, as the disk's walk sorts them.
    std::vector<std::pair<std::string, const TMemoryDirectory*>> named;
    named.reserve(directory.Subdirectories.size());
    for (const TMemoryDirectory& child : directory.Subdirectories) {
        named.emplace_back(child.Name, &child);
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
    TFrame frame;
    frame.Subdirectories.reserve(named.size());
    for (const auto& [name, child] : named) {
        frame.Subdirectories.push_back(child);
    }
    frames_.push_back(std::move(frame));
}

bool TMemoryListing::Next(TWalkStep& step) {
    if (!started_) {
        started_ = true;
        Enter(top_, step);
        return true;
    }
    // The stack is also empty before the first call; started_ tells the two apart.
    if (frames_.empty()) {
        return false;
    }
    TFrame& frame = frames_.back();
    if (frame.NextChild < frame.Subdirectories.size()) {
        // NextChild moves on before Enter pushes the child's frame; that push may reallocate
        // frames_ and leave `frame` dangling, so it is not used afterwards.
        Enter(*frame.Subdirectories[frame.NextChild++], step);
        return true;
    }
    // A top with one empty subdirectory gives Enter, Enter, Leave, Leave, then false.
    frames_.pop_back();
    step.Kind = TWalkStep::TKind::Leave;
    return true;
}
