#pragma once

#include "tree/OutlineTree.h"
#include "tree/read/FileIdentity.h"
#include "tree/read/ListingSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// How far a read has come, for a progress display.
struct TReadProgress {
    std::int64_t Directories = 0;
    std::int64_t Files = 0;
    // The file sizes of those files.
    std::int64_t Bytes = 0;
};

// Builds the nodes of a walk under a top node and sums their sizes: one node
// per subdirectory, appended in the order the walk gives (name order), each
// entry's size in bytes and rounded up to the allocation unit, totals rolled up
// into the parents when a directory is left.
//
// The deepest node a tree holds is at level 256. Directories below it get no
// node; what they hold is counted into that deepest node, so every total stays
// right.
class TTreeBuilder {
public:
    // Called before each directory is taken into the tree; false stops the build.
    using TContinue = std::function<bool(const TReadProgress&)>;

    // Measures the allocation unit.
    using TMeasure = std::function<std::int64_t()>;

    TTreeBuilder(TOutlineTree& tree, std::int64_t clusterSize);
    // The unit is measured once the top directory's listing has arrived: the
    // measurement's probe file cannot be in it then, and the walk reads on
    // meanwhile.
    TTreeBuilder(TOutlineTree& tree, TMeasure measureClusterSize);

    // For a top node that will take the place of a node at that level of
    // another tree: the deepest level is counted from there.
    void PlaceTopAtLevel(std::int32_t level) { topLevel_ = level; }

    // Each file of several links met, with the folder it is in and its space
    // rounded to the unit.
    using TLinkedMet = std::function<void(const TOutlineNode& folder, const TLinkedFile& file,
                                          std::int64_t allocated)>;
    void ReportLinkedFiles(TLinkedMet met) { linkedMet_ = std::move(met); }

    // Reads the whole walk into `top`; false when `keepGoing` stopped it.
    bool Build(TOutlineNode* top, TListingSource& source, const TContinue& keepGoing);

    const TReadProgress& Progress() const { return progress_; }
    // The tree's directories that could not be read whole (each is also
    // marked in its node); the build adds its own in walk order.
    const std::vector<TUnreadableDirectory>& Unreadable() const { return tree_.Unreadable(); }

private:
    struct TFrame {
        TOutlineNode* Node;
        std::int32_t Level;
        // False for a directory below the deepest level, counted into Node.
        bool OwnNode;
        // Only for one below the deepest level.
        std::string Name;
        // The frame of Node, which sums the sizes of the files counted into it.
        std::size_t NodeFrame = 0;
        std::int64_t Own[2] = {0, 0};
    };

    void ScanDirectory(TOutlineNode* top, const TWalkStep& step);
    void LeaveDirectory();
    void AddFiles(TFrame& frame, const TDirectoryListing& listing);
    void NoteUnreadable(int error);

    TOutlineTree& tree_;
    std::int64_t clusterSize_ = 0;
    TMeasure measureClusterSize_;
    std::int32_t topLevel_ = -1;
    std::vector<TFrame> frames_;
    TFilesSeen linkedFilesSeen_;
    TLinkedMet linkedMet_;
    TReadProgress progress_;
};
