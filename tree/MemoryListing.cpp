/*
 * Plays a directory tree held in memory as the same kind of Enter and Leave steps, depth first and
 * with siblings in NameLess order. Next keeps its place in a stack of frames, pushed by Enter and
 * popped when a directory has no child left.
 */
#include "tree/MemoryListing.h"

#include "tree/NameOrder.h"

#include <algorithm>

void TMemoryListing::Enter(const TMemoryDirectory& directory, TWalkStep& step) {
    step.Kind = TWalkStep::TKind::Enter;
    step.Name = directory.Name;
    step.Listing.FileSizes = directory.FileSizes;
    step.Listing.LinkedFiles = directory.LinkedFiles;
    step.Listing.Subdirectories.clear();
    TFrame frame;
    // The frame keeps pointers to the children, so the tree must stay in place and unchanged
    // during the walk.
    for (const TMemoryDirectory& child : directory.Subdirectories) {
        frame.Subdirectories.push_back(&child);
    }
    std::sort(frame.Subdirectories.begin(), frame.Subdirectories.end(),
              [](const TMemoryDirectory* a, const TMemoryDirectory* b) {
                  return NameLess(a->Name, b->Name);
              });
    frames_.push_back(std::move(frame));
}

bool TMemoryListing::Next(TWalkStep& step) {
    if (!started_) {
        started_ = true;
        Enter(top_, step);
        return true;
    }
    if (frames_.empty()) {
        return false;
    }
    TFrame& frame = frames_.back();
    if (frame.NextChild < frame.Subdirectories.size()) {
        Enter(*frame.Subdirectories[frame.NextChild++], step);
        return true;
    }
    frames_.pop_back();
    step.Kind = TWalkStep::TKind::Leave;
    return true;
}
