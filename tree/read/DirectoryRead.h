#pragma once

#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"
#include "tree/read/LinkedFiles.h"
#include "tree/read/ListingSource.h"
#include "tree/read/TreeBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The side of the outline view that a read of a directory tree talks to. Every
// body does nothing, so a read without a window uses this class as it stands.
class TReadHost {
public:
    virtual ~TReadHost() = default;

    // Runs the message pump once per directory, so that the window stays
    // responsive and a Cancel click gets through; the counts are for a progress display.
    virtual void PumpMessages(const TReadProgress& /*progress*/) {}
    virtual TSizeMode SizeMode() const { return smFileSize; }
    // The tree was emptied at the start of the read: show that at once.
    virtual void TreeCleared() {}
    virtual void SetBarScale(std::int64_t /*scale*/) {}
    // After a successful read: record the client width as the bar area, make
    // the column that wide and compute the bar stretch.
    virtual void LayOutBars() {}
    // OnPathChange with the path of the top row.
    virtual void PathChanged(const std::string& /*path*/) {}
    // A read, or a tree shown as one, is whole: the view puts its children
    // in the order it shows.
    virtual void TreeRead() {}
};

// Where a new read of a whole tree goes: in place of the tree shown, which
// is emptied at once (a Cancel leaves it empty), or beside it, taking its
// place once it is whole (a Cancel or a failure leaves the tree shown as it
// was, and the view goes on painting it meanwhile).
enum class TReadPlace { InPlace, Beside };

// Reads a directory tree into the view's tree and sums its sizes. The view
// holds one and calls it when the user picks a drive; the reading dialog's
// Cancel calls CancelRead while it runs.
class TDirectoryRead {
public:
    explicit TDirectoryRead(TOutlineTree& tree, TReadHost* host = nullptr);

    // Reads the directory of a program path ("c:\", "c:\usr"); the top node
    // is named "c:" and "usr", the reported path is the whole. 0 when the tree
    // was read; -1 when the path was not found (the tree is left as it was),
    // when the read was cancelled (the tree is empty, or as it was when read
    // beside) or when a read is running already. Errors pass through after
    // the clean-up, which empties the tree of a read in place; running out of
    // memory raises EOutOfMemory.
    std::int16_t ReadDirectories(const std::string& programPath,
                                 TReadPlace place = TReadPlace::InPlace);

    // The same read of a Linux directory, whose top node is named `topName`.
    // `clusterSize` replaces the measurement of the allocation unit.
    std::int16_t ReadLinuxDirectory(const std::string& linuxPath, const std::string& topName,
                                    std::int64_t clusterSize);
    // The same, with the unit measured once the top directory is listed.
    std::int16_t ReadLinuxDirectory(const std::string& linuxPath, const std::string& topName,
                                    const std::function<std::int64_t()>& measureClusterSize);

    // The same read from any source of listings, for trees held in memory.
    std::int16_t ReadListings(TListingSource& source, const std::string& topName,
                              std::int64_t clusterSize, TReadPlace place = TReadPlace::InPlace);

    // Shows a tree that is not read from a disk (a saved read): `fill` adds
    // the nodes and their sizes below the top node, which is named `topName`;
    // then it ends as a read does. -1 while a read is running.
    std::int16_t ShowTree(const std::string& topName,
                          const std::function<void(TOutlineNode& top)>& fill);
    // The same for a tree built beside (a saved read read straight into
    // nodes): its nodes take the place of the tree shown, and `fresh` is
    // left only to be destroyed.
    std::int16_t ShowTreeOf(TOutlineTree& fresh);

    // Reads one directory of the tree again, into a tree of its own: when
    // that read ends well, its subtree takes the place of the node's
    // (TOutlineTree::ReplaceSubtree); when it is cancelled, or the directory
    // is gone, the tree stays exactly as it was and the result is -1. The
    // view goes on painting the tree meanwhile. The directory is reached from
    // `readTopPath`, the Linux path of the read's top, one name at a time
    // without following a link (TDirectoryReader::OpenWithoutLinks): one that
    // is now a link or on another mount is gone.
    std::int16_t ReadSubtree(TOutlineNode& node, const std::string& readTopPath);
    // The same from any source of listings.
    std::int16_t ReadSubtreeListings(TOutlineNode& node, TListingSource& source);

    // Lists one directory of the tree again alone (DirectoryRelist.cpp): its
    // own files give the node new own sizes, and the totals above it follow;
    // the names of its subdirectories on the same mount go to
    // `subdirectories`, for the caller to compare with the node's children.
    // -1 when the directory is gone or a read is running. The directory is
    // reached from the read's top as ReadSubtree reaches it.
    std::int16_t RelistDirectory(TOutlineNode& node, const std::string& readTopPath,
                                 std::vector<std::string>& subdirectories);

    // Keeps the files of several links of the tree and the folders holding
    // them (TLinkedFiles), so that a folder read again alone charges them
    // where a fresh read would; off, a read keeps nothing of them.
    void KeepLinkedFiles(bool keep) {
        keepLinked_ = keep;
        linked_.Clear();
    }

    // Takes a subtree out of the tree, as TOutlineTree::RemoveSubtree does; a
    // file of several links charged there moves to a folder that still holds it.
    void RemoveSubtree(TOutlineNode& node);
    // Since it was last asked: a folder read again alone held a file with
    // links that no folder of the tree is known to hold; it may be counted
    // twice until the whole tree is read again.
    bool TakeUnaccountedLinks() { return std::exchange(linksUnaccounted_, false); }

    // Worker threads that read directories ahead of the tree; 1 reads them
    // one at a time on the calling thread.
    void SetReadThreads(int threads) { readThreads_ = threads < 1 ? 1 : threads; }
    int ReadThreads() const { return readThreads_; }
    // Descriptors each read leaves free for the rest of the process; 0 leaves
    // half of the free ones.
    void SetDescriptorReserve(std::size_t count) { descriptorReserve_ = count; }

    // Asks a running read to stop at its next directory.
    void CancelRead() { cancelRead_ = true; }
    bool CancelRequested() const { return cancelRead_; }
    bool Reading() const { return reading_; }
    // A read of any kind is running.
    bool Busy() const { return reading_ || readingBeside_; }
    std::int64_t ClusterSize() const { return clusterSize_; }
    // When the last read of a tree or a subtree started (FileClockNow).
    std::int64_t LastReadStart() const { return lastReadStart_; }
    const TReadProgress& Progress() const { return progress_; }
    // The directories of the tree that could not be read whole: those of the
    // last read, less what left the tree, with what was read again in place.
    const std::vector<TUnreadableDirectory>& Unreadable() const { return tree_.Unreadable(); }

    // Reports the top row's path through the host (also after each zoom).
    void ReportPath();

private:
    std::unique_ptr<TListingSource> DiskWalk(TDirectoryReader top);
    // A directory of the tree on the disk, as ReadSubtree reaches it.
    std::string PathAsRead(const TOutlineNode& node, const std::string& readTopPath) const;
    std::optional<TDirectoryReader> OpenAsRead(const TOutlineNode& node,
                                               const std::string& readTopPath) const;
    // `pathAboveTop` goes in front of the reported path once the read has
    // taken the place of what was shown.
    std::int16_t Read(TListingSource& source, const std::string& topName, TReadPlace place,
                      const std::string& pathAboveTop = {});
    std::int16_t ReadBeside(TListingSource& source, const std::string& topName);
    // Builds the walk into `fresh`, a tree that is not shown, below its top
    // node. When cancelled (false) or failed, the nodes of `fresh` are freed;
    // running out of memory raises EOutOfMemory.
    bool BuildBeside(TOutlineTree& fresh, TTreeBuilder& builder, TOutlineNode& top,
                     TListingSource& source);
    // Empties the tree, adds the top node and runs `build` on it with painting
    // held back, as every read does.
    std::int16_t Fill(const std::string& topName,
                      const std::function<std::int16_t(TOutlineNode& top)>& build);
    std::int16_t Build(TListingSource& source, TOutlineNode& top);
    // The end of a successful read: bar scale, expanded top, bars, path.
    void Finish(TOutlineNode& top);
    void EndRead();
    std::int16_t ReplaceFrom(TListingSource& source, TOutlineNode& node);
    // The files of several links a build meets go to `linked`, or with
    // `met` to it, their folders named from `top`, which is at `topPath`.
    struct TMetLink {
        std::string Folder;
        TLinkedFile File;
        std::int64_t Allocated;
    };
    static void ReportLinks(TTreeBuilder& builder, const TOutlineNode& top,
                            const std::string& topPath, TLinkedFiles& linked);
    static void ReportLinks(TTreeBuilder& builder, const TOutlineNode& top,
                            const std::string& topPath, std::vector<TMetLink>& met);
    // A directory of the tree read again into a tree of its own, as
    // ReadSubtree and RelistDirectory read it: the fresh tree's top is named
    // as the node and built at its level, and the files of several links the
    // build meets go to `Met` (when they are kept), named from the node's
    // folder.
    struct TSubtreeRead {
        TSubtreeRead(const TDirectoryRead& read, const TOutlineNode& node);
        TOutlineTree Fresh;
        TOutlineNode* Top;
        TTreeBuilder Builder;
        std::string Folder;
        std::vector<TMetLink> Met;
    };
    // The read of `folder` (with `subtree`, and below) is in the tree.
    void TakeLinks(const std::string& folder, bool subtree, const std::vector<TMetLink>& met);
    std::string FolderPath(const TOutlineNode& node) const;

    TOutlineTree& tree_;
    TReadHost* host_;
    bool cancelRead_ = false;
    bool reading_ = false;
    // A read into a tree of its own, while the view shows the old one.
    bool readingBeside_ = false;
    std::int64_t clusterSize_ = 0;
    // What the running read reads, for its messages.
    std::string readPath_;
    // For the next read, when its unit is still to be measured.
    std::function<std::int64_t()> measureClusterSize_;
    int readThreads_;
    std::size_t descriptorReserve_ = 0;
    TReadProgress progress_;
    // Of the last read of a program path: the path above its top node.
    std::string pathAboveTop_;
    TLinkedFiles linked_;
    bool keepLinked_ = false;
    bool linksUnaccounted_ = false;
    std::int64_t lastReadStart_ = 0;
};

// The directory a read starts from; none when nothing is there. One that
// exists but cannot be read is a top without entries, but one that cannot be
// opened for want of descriptors fails the read (EInOutError).
std::optional<TDirectoryReader> OpenReadTop(const std::string& linuxPath);

// The path of the view's top row as the caption shows it: cut to 79
// characters, a drive's top node ("c:") with its backslash. A read of a
// folder below a drive's top names its top node by the folder's last name;
// `pathAboveTop` is the rest of its path ("c:\tmp" for "c:\tmp\work").
std::string ReportedPath(const TOutlineTree& tree, const std::string& pathAboveTop = {});
