/*
 * Walks a directory tree depth first, handing out one step for each call of Next. A stack of
 * frames takes the place of recursion: a frame holds an open directory, its sorted subdirectory
 * names and the next one to visit. A directory's Enter step is matched by a Leave step once its
 * subdirectories are done, and Next returns false when the stack is empty.
 */
#include "tree/DirectoryWalk.h"

#include "tree/NameOrder.h"

#include <algorithm>

TDirectoryWalk::TDirectoryWalk(TDirectoryReader top) : top_(std::move(top)) {
    TDirectoryReader::AllowManyOpenDirectories();
}

void TDirectoryWalk::Enter(TDirectoryReader directory, std::string name, TWalkStep& step) {
    step.Kind = TWalkStep::TKind::Enter;
    step.Name = std::move(name);
    step.Listing = TDirectoryListing{};
    directory.ReadListing(step.Listing);
    TFrame frame{std::move(directory), std::move(step.Listing.Subdirectories), 0};
    std::sort(frame.Subdirectories.begin(), frame.Subdirectories.end(), NameLess);
    // The names now belong to the frame, so the step goes out without subdirectories.
    step.Listing.Subdirectories.clear();
    frames_.push_back(std::move(frame));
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
            // The position advances before the open, so a child that is skipped is not tried
            // again.
            std::string name = std::move(frame.Subdirectories[frame.NextChild++]);
            TDirectoryReader::TOpenResult result{};
            TDirectoryReader child = frame.Directory.OpenChild(name, result);
            // Gone since it was listed, or a mount point: no node. A directory
            // that cannot be opened is a node without entries.
            if (result == TDirectoryReader::TOpenResult::NotFound ||
                result == TDirectoryReader::TOpenResult::OtherDevice) {
                continue;
            }
            Enter(std::move(child), std::move(name), step);
            return true;
        }
        frames_.pop_back();
        // A Leave step sets the kind alone; name and listing still hold what the last Enter put
        // there.
        step.Kind = TWalkStep::TKind::Leave;
        return true;
    }
    return false;
}
