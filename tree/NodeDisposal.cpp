/*
 * Hands node subtrees to a worker thread that is started on first use and deletes them. The mutex
 * guards the pending list and the stop flag, and the condition variable wakes the worker when
 * either changes.
 */
#include "tree/NodeDisposal.h"

#include "tree/OutlineNode.h"

TNodeDisposal::~TNodeDisposal() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The thread frees everything pending before it leaves.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TNodeDisposal::Dispose(TOutlineNode* node) {
    if (!node) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        pending_.push_back(node);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (...) {
                // No thread to be had, or no memory for its state: the node
                // is freed on this one.
                pending_.pop_back();
                FreeSubtree(node);
                return;
            }
        }
    }
    changed_.notify_all();
}

void TNodeDisposal::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
        // Reached with an empty list only when stopping, so pending nodes are freed before the
        // thread ends.
        if (pending_.empty()) {
            return;
        }
        std::vector<TOutlineNode*> nodes;
        // Swapping the list out lets Dispose go on adding nodes while these are freed without the
        // lock.
        nodes.swap(pending_);
        lock.unlock();
        for (TOutlineNode* node : nodes) {
            FreeSubtree(node);
        }
        lock.lock();
    }
}

void TNodeDisposal::FreeSubtree(TOutlineNode* node) {
    std::vector<TOutlineNode*> stack{node};
    while (!stack.empty()) {
        TOutlineNode* next = stack.back();
        stack.pop_back();
        // The children are copied to the stack first, since the list goes with its node. The
        // explicit stack keeps deep trees off the call stack.
        stack.insert(stack.end(), next->children_.begin(), next->children_.end());
        delete next;
    }
}
