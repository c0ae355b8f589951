#pragma once

#include "tree/read/DirectoryRead.h"
#include "tree/read/LargestFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A folder that could not be read, or only in part, named as TLargeFile::Path
// names files ("" for the top).
struct TUnreadableFolder {
    std::string Path;
    int Error = 0;
};

// Reads a directory tree on disk for its largest files, as a read of the tree
// would read it (the parallel walk, the same progress, Cancel and errors), but
// builds no tree: each listing's files go to a TLargestFiles and are dropped.
class TLargestFilesRead {
public:
    explicit TLargestFilesRead(TReadHost* host = nullptr);

    // 0 when the tree was read; -1 when nothing is there or the read was
    // cancelled. A read that fails raises EInOutError, as a read of the tree
    // does. The unit is measured once the top directory is listed.
    std::int16_t Read(const std::string& linuxPath, TLargestFiles& largest,
                      const std::function<std::int64_t()>& measureClusterSize);

    void SetReadThreads(int threads) { readThreads_ = threads < 1 ? 1 : threads; }
    void CancelRead() { cancelRead_ = true; }
    bool CancelRequested() const { return cancelRead_; }
    const TReadProgress& Progress() const { return progress_; }
    // In walk order.
    const std::vector<TUnreadableFolder>& Unreadable() const { return unreadable_; }

private:
    bool KeepGoing();

    TReadHost* host_;
    int readThreads_;
    bool cancelRead_ = false;
    TReadProgress progress_;
    std::vector<TUnreadableFolder> unreadable_;
};
