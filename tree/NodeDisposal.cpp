#include "tree/NodeDisposal.h"

#include "tree/OutlineNode.h"

#include <new>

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
        try {
            pending_.push_back(node);
        } catch (const std::bad_alloc&) {
            FreeSubtree(node);
            return;
        }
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

// Needs no memory of its own, so that it also frees a tree whose read ran
// out of it: down to a last child, which goes, then up to its parent.
void TNodeDisposal::FreeSubtree(TOutlineNode* node) {
    TOutlineNode* next = node;
    while (true) {
        if (!next->children_.empty()) {
            next = next->children_.back();
            continue;
        }
        if (next == node) {
            delete next;
            return;
        }
        TOutlineNode* parent = next->parent_;
        parent->children_.erase(parent->children_.end() - 1);
        delete next;
        next = parent;
    }
}
