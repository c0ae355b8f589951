#pragma once

#include "tree/SizeMode.h"
#include "tree/read/FileIdentity.h"
#include "tree/read/ListingSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One of the largest files of a walk.
struct TLargeFile {
    // Below the walk's top directory: the names of the folders and the
    // file's own, joined by '/'.
    std::string Path;
    // By TSizeMode: allocated size and file size in bytes.
    std::int64_t Size[2] = {0, 0};
    // The last change of its contents, in seconds since 1970.
    std::int64_t ModifiedTime = 0;
    // What the read found at that name, so that a command on it later finds
    // the same file or none.
    TFileIdentity Identity{0, 0};
};

// Keeps the largest files of a walk whose listings hold file entries
// (TDirectoryReader::KeepFileEntries), at most `count` of them: largest first
// in `mode`, then in the other size, then in walk order, where a folder's
// files come before its subfolders' and both are in name order. A file
// with several hard links is taken at its first entry only. Only a file that
// gets among the largest costs more than a comparison, so a walk of millions
// of files takes little longer than the walk.
class TLargestFiles {
public:
    TLargestFiles(std::size_t count, TSizeMode mode);

    // The allocation unit the allocated sizes are rounded up to; set before
    // the first directory's files are taken.
    void SetClusterSize(std::int64_t clusterSize) { clusterSize_ = clusterSize; }
    void Take(const TWalkStep& step);

    // The folder of the last step, as TLargeFile::Path names it ("" for the top).
    const std::string& FolderPath() const { return folder_; }
    // The largest, largest first.
    std::vector<TLargeFile> Largest() const;

private:
    // What a file ranks by.
    struct TRank {
        std::int64_t Key[2] = {0, 0};
        // The folders entered before its own.
        std::uint64_t Folder = 0;
        std::string_view Name;
    };
    struct TCandidate {
        std::int64_t Key[2] = {0, 0};
        std::uint64_t Folder = 0;
        // Where the file's own name starts in its path.
        std::size_t NameStart = 0;
        TLargeFile File;

        TRank Rank() const;
    };

    static bool RanksBefore(const TRank& a, const TRank& b);
    static bool CandidateRanksBefore(const TCandidate& a, const TCandidate& b) {
        return RanksBefore(a.Rank(), b.Rank());
    }
    void TakeFiles(const TWalkStep& step);

    std::size_t count_;
    TSizeMode mode_;
    std::int64_t clusterSize_ = 0;
    // The path of the folder the walk is in, and where each folder's name
    // starts in it, to cut it back when the walk leaves.
    std::string folder_;
    std::vector<std::size_t> folderStarts_;
    std::uint64_t folders_ = 0;
    // A heap whose front ranks last among the largest so far.
    std::vector<TCandidate> heap_;
    TFilesSeen linkedSeen_;
};
