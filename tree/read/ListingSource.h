#pragma once

#include "platform/DirectoryReader.h"

#include <cstddef>
#include <string>

// One step of a depth-first walk over a directory tree: a directory is
// entered with its listing, then its subdirectories follow in name order
// (NameOrder.h), each entered and left in turn, then it is left.
struct TWalkStep {
    enum class TKind { Enter, Leave };

    TKind Kind = TKind::Enter;
    // Enter: the directory's own name (the top directory's name is the reader's).
    std::string Name;
    // Enter: the directory's files; its subdirectories arrive as steps of their own.
    TDirectoryListing Listing;
    // Enter: how many subdirectories the listing named; as many or fewer follow.
    std::size_t SubdirectoryCount = 0;
};

// The seam between reading directories and building the tree: whatever
// produces listings (the disk, read ahead by other threads or not, or a tree
// held in memory) hands them over in walk order, and the tree builder, the
// only one that touches the tree, takes them one at a time.
class TListingSource {
public:
    virtual ~TListingSource() = default;

    // The next step; false once the top directory has been left.
    virtual bool Next(TWalkStep& step) = 0;
};
