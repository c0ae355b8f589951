#include "tree/read/LargestFiles.h"

#include "tree/NameOrder.h"
#include "tree/read/ClusterSize.h"

#include <algorithm>

TLargestFiles::TLargestFiles(std::size_t count, TSizeMode mode) : count_(count), mode_(mode) {}

TLargestFiles::TRank TLargestFiles::TCandidate::Rank() const {
    return {{Key[0], Key[1]}, Folder, std::string_view(File.Path).substr(NameStart)};
}

bool TLargestFiles::RanksBefore(const TRank& a, const TRank& b) {
    if (a.Key[0] != b.Key[0]) {
        return a.Key[0] > b.Key[0];
    }
    if (a.Key[1] != b.Key[1]) {
        return a.Key[1] > b.Key[1];
    }
    if (a.Folder != b.Folder) {
        return a.Folder < b.Folder;
    }
    return NameLess(a.Name, b.Name);
}

void TLargestFiles::Take(const TWalkStep& step) {
    if (step.Kind == TWalkStep::TKind::Leave) {
        if (!folderStarts_.empty()) {
            folder_.resize(folderStarts_.back());
            folderStarts_.pop_back();
        }
        return;
    }
    ++folders_;
    folderStarts_.push_back(folder_.size());
    // The top directory is the path's start, named by the caller.
    if (folderStarts_.size() > 1) {
        if (!folder_.empty()) {
            folder_ += '/';
        }
        folder_ += step.Name;
    }
    TakeFiles(step);
}

void TLargestFiles::TakeFiles(const TWalkStep& step) {
    const TSizeMode other = mode_ == smFileSize ? smAllocatedSize : smFileSize;
    if (count_ == 0) {
        return;
    }
    for (const TFileEntry& file : step.Listing.Files) {
        TCandidate candidate;
        candidate.File.Size[smFileSize] = file.Size;
        candidate.File.Size[smAllocatedSize] = AllocatedSize(file.Size, file.Blocks, clusterSize_);
        candidate.Key[0] = candidate.File.Size[mode_];
        candidate.Key[1] = candidate.File.Size[other];
        candidate.Folder = folders_;
        const TRank rank{{candidate.Key[0], candidate.Key[1]}, folders_, file.Name};
        const bool full = heap_.size() == count_;
        if (full && !RanksBefore(rank, heap_.front().Rank())) {
            // Nor is the file taken at a later link.
            if (file.Links > 1) {
                linkedSeen_.insert({file.Device, file.Inode});
            }
            continue;
        }
        if (file.Links > 1 && !linkedSeen_.insert({file.Device, file.Inode}).second) {
            continue;
        }
        candidate.File.Path = folder_.empty() ? file.Name : folder_ + '/' + file.Name;
        candidate.NameStart = candidate.File.Path.size() - file.Name.size();
        candidate.File.ModifiedTime = file.ModifiedTime;
        candidate.File.Identity = {file.Device, file.Inode};
        if (full) {
            std::pop_heap(heap_.begin(), heap_.end(), CandidateRanksBefore);
            heap_.back() = std::move(candidate);
        } else {
            heap_.push_back(std::move(candidate));
        }
        std::push_heap(heap_.begin(), heap_.end(), CandidateRanksBefore);
    }
}

std::vector<TLargeFile> TLargestFiles::Largest() const {
    std::vector<TCandidate> sorted = heap_;
    std::sort(sorted.begin(), sorted.end(), CandidateRanksBefore);
    std::vector<TLargeFile> files;
    files.reserve(sorted.size());
    for (TCandidate& candidate : sorted) {
        files.push_back(std::move(candidate.File));
    }
    return files;
}
