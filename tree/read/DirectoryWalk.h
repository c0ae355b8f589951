#pragma once

#include "platform/DirectoryReader.h"
#include "tree/read/ListingSource.h"

#include <string>
#include <vector>

// Walks a directory tree on disk, one directory at a time, depth first. Each
// directory is listed whole before its subdirectories are read, so the
// subdirectories can be handed over already in name order. Only the
// directories on the way down are held, and of those only the lowest ones stay
// open: the ones above are opened again from below ("..") when the walk comes
// back to them, so a tree of any depth needs few descriptors, and two are
// enough.
class TDirectoryWalk : public TListingSource {
public:
    explicit TDirectoryWalk(TDirectoryReader top);

    bool Next(TWalkStep& step) override;

private:
    struct TFrame {
        TDirectoryReader Directory;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        std::vector<std::string> Subdirectories;
        std::size_t NextChild = 0;
    };

    void Enter(TDirectoryReader directory, std::string name, TWalkStep& step);
    void Leave();
    // A subdirectory of the lowest frame. Out of descriptors, the frames
    // above give theirs up; when that is not enough, the read fails
    // (EInOutError) instead of counting the directory as empty.
    TDirectoryReader OpenChild(const TFrame& frame, const std::string& name,
                               TDirectoryReader::TOpenResult& result);

    TDirectoryReader top_;
    // Directories kept open on the way down.
    std::size_t openDirectories_;
    bool started_ = false;
    std::vector<TFrame> frames_;
};
