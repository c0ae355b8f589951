#include "tree/read/LargestFilesRead.h"

#include "tree/SizeSum.h"
#include "tree/read/DirectoryWalk.h"
#include "tree/read/ParallelWalk.h"

#include <memory>
#include <optional>
#include <utility>

namespace {

TReadHost& SilentHost() {
    static TReadHost host;
    return host;
}

} // namespace

TLargestFilesRead::TLargestFilesRead(TReadHost* host)
    : host_(host ? host : &SilentHost()), readThreads_(DefaultReadThreads()) {}

bool TLargestFilesRead::KeepGoing() {
    host_->PumpMessages(progress_);
    return !cancelRead_;
}

std::int16_t TLargestFilesRead::Read(const std::string& linuxPath, TLargestFiles& largest,
                                     const std::function<std::int64_t()>& measureClusterSize) {
    cancelRead_ = false;
    progress_ = {};
    unreadable_.clear();
    std::optional<TDirectoryReader> top = OpenReadTop(linuxPath);
    if (!top) {
        return -1;
    }
    top->KeepFileEntries();
    std::unique_ptr<TListingSource> walk;
    if (readThreads_ <= 1) {
        walk = std::make_unique<TDirectoryWalk>(std::move(*top));
    } else {
        walk = std::make_unique<TParallelWalk>(std::move(*top), readThreads_,
                                               [this] { return KeepGoing(); });
    }
    TWalkStep step;
    bool measured = false;
    while (walk->Next(step)) {
        if (step.Kind == TWalkStep::TKind::Enter) {
            if (!KeepGoing()) {
                return -1;
            }
            // As a read of the tree does: the probe file is not in the top's listing.
            if (!measured) {
                largest.SetClusterSize(measureClusterSize());
                measured = true;
            }
            ++progress_.Directories;
            progress_.Files += step.Listing.FileCount();
            for (const TFileEntry& file : step.Listing.Files) {
                AddSize(progress_.Bytes, file.Size);
            }
        }
        largest.Take(step);
        if (step.Kind == TWalkStep::TKind::Enter && step.Listing.ReadError != 0) {
            unreadable_.push_back({largest.FolderPath(), step.Listing.ReadError});
        }
    }
    return cancelRead_ ? -1 : 0;
}
