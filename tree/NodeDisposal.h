#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class TOutlineNode;

// Frees nodes that have left their tree on a thread of its own, so that
// emptying a tree of a million directories (a new read, a cancelled one)
// does not hold up the window for the tenths of a second that freeing them
// takes. A node handed over must be unreachable from everything else: it is
// deleted with its whole subtree, nothing else of the program is touched.
class TNodeDisposal {
public:
    TNodeDisposal() = default;
    // Frees what is still pending before it goes.
    ~TNodeDisposal();
    TNodeDisposal(const TNodeDisposal&) = delete;
    TNodeDisposal& operator=(const TNodeDisposal&) = delete;

    // Takes the node and everything below it.
    void Dispose(TOutlineNode* node);

    // Deletes the node and its subtree on the calling thread, without
    // allocating: each node below it must name its parent.
    static void FreeSubtree(TOutlineNode* node);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TOutlineNode*> pending_;
    bool stopping_ = false;
    // Started with the first node handed over.
    std::thread thread_;
};
