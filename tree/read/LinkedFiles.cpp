#include "tree/read/LinkedFiles.h"

#include "tree/NameOrder.h"
#include "tree/SizeMode.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsBelow(const std::string& path, const std::string& folder) {
    return folder.empty() || (path.compare(0, folder.size(), folder) == 0 &&
                              (path.size() == folder.size() || path[folder.size()] == '/'));
}

// The next name of a path from `at`, which moves past it.
std::string_view NextName(const std::string& path, std::size_t& at) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view name = std::string_view(path).substr(at, end - at);
    at = end + 1;
    return name;
}

} // namespace

bool TLinkedFiles::TWalkOrder::operator()(const std::string& a, const std::string& b) const {
    // A folder comes before those below it; siblings in name order.
    std::size_t atA = 0;
    std::size_t atB = 0;
    while (true) {
        const bool moreA = atA < a.size();
        const bool moreB = atB < b.size();
        if (!moreA || !moreB) {
            return !moreA && moreB;
        }
        const int order = CompareNames(NextName(a, atA), NextName(b, atB));
        if (order != 0) {
            return order < 0;
        }
    }
}

bool TLinkedFiles::InRead(const std::string& folder) const {
    return readSubtree_ ? IsBelow(folder, read_) : folder == read_;
}

const TLinkedFiles::THolder* TLinkedFiles::FirstHolder(const TFile& file) const {
    const THolder* first = nullptr;
    for (const THolder& holder : file.Holders) {
        if (!first || TWalkOrder()(*holder.Folder, *first->Folder)) {
            first = &holder;
        }
    }
    return first;
}

void TLinkedFiles::Begin(const std::string& folder, bool subtree) {
    read_ = folder;
    readSubtree_ = subtree;
    touched_.clear();
    auto at = folders_.lower_bound(folder);
    while (at != folders_.end() && InRead(at->first)) {
        for (const TFileIdentity& id : at->second) {
            TFile& file = files_.at(id);
            if (!touched_.count(id)) {
                TBefore& before = touched_[id];
                before.Charged = *FirstHolder(file)->Folder;
                before.HadCharge = true;
                before.ChargedInRead = InRead(before.Charged);
                before.Size = file.Size;
                before.Allocated = file.Allocated;
            }
            std::erase_if(file.Holders,
                          [&](const THolder& holder) { return holder.Folder == &at->first; });
        }
        at = folders_.erase(at);
        if (!subtree) {
            break;
        }
    }
}

void TLinkedFiles::Met(const std::string& folder, const TLinkedFile& met, std::int64_t allocated) {
    const TFileIdentity id{met.Device, met.Inode};
    TFile& file = files_[id];
    TBefore& before = touched_[id];
    if (!before.HadCharge && !before.SeenInRead && !file.Holders.empty()) {
        before.Charged = *FirstHolder(file)->Folder;
        before.HadCharge = true;
        before.Size = file.Size;
        before.Allocated = file.Allocated;
    }
    if (!before.SeenInRead) {
        // The read charged it here, at its first link.
        before.SeenInRead = true;
        before.ReadCharged = folder;
    }
    file.Size = met.Size;
    file.Allocated = allocated;
    file.Links = met.Links;
    const auto [at, added] = folders_.try_emplace(folder);
    const auto holder = std::find_if(file.Holders.begin(), file.Holders.end(),
                                     [&](const THolder& h) { return h.Folder == &at->first; });
    if (holder != file.Holders.end()) {
        ++holder->Links;
    } else {
        file.Holders.push_back({&at->first, 1});
        at->second.push_back(id);
    }
}

TLinkedFiles::TDeltas TLinkedFiles::End(bool& unaccounted) {
    TDeltas deltas;
    for (auto& [id, before] : touched_) {
        Settle(id, before, deltas, unaccounted);
    }
    touched_.clear();
    std::erase_if(deltas,
                  [](const auto& delta) { return delta.second == decltype(delta.second){}; });
    return deltas;
}

void TLinkedFiles::Settle(const TFileIdentity& id, TBefore& before, TDeltas& deltas,
                          bool& unaccounted) {
    TFile& file = files_.at(id);
    // Taken from where it was charged, and where the read charged it;
    // a folder the read replaced holds nothing of before.
    if (before.HadCharge && !before.ChargedInRead) {
        deltas[before.Charged][smAllocatedSize] -= before.Allocated;
    }
    if (before.SeenInRead) {
        deltas[before.ReadCharged][smAllocatedSize] -= file.Allocated;
    }
    std::uint64_t known = 0;
    for (const THolder& holder : file.Holders) {
        known += holder.Links;
        // Its new length in the folders the read did not list: a write
        // through one link is heard in that link's folder only.
        if (before.HadCharge && file.Size != before.Size && !InRead(*holder.Folder)) {
            deltas[*holder.Folder][smFileSize] += (file.Size - before.Size) * holder.Links;
        }
    }
    if (const THolder* first = FirstHolder(file)) {
        deltas[*first->Folder][smAllocatedSize] += file.Allocated;
    }
    if (!before.SeenInRead) {
        file.Links = known + file.Outside;
    } else if (!(readSubtree_ && read_.empty()) && file.Links > known + file.Outside) {
        unaccounted = true;
    }
    file.Outside = file.Links > known ? file.Links - known : 0;
    if (file.Holders.empty()) {
        files_.erase(id);
    }
}

void TLinkedFiles::Clear() {
    files_.clear();
    folders_.clear();
    touched_.clear();
}
