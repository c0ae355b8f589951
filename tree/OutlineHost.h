#pragma once

#include <cstdint>
#include <exception>

class TOutlineNode;

// The side of the outline view that the tree calls when it changes: row count,
// column width, repainting, notifications, the current row and the error
// display. Every body does nothing, so a tree without a window (a test, the
// command-line scan) uses this class as it stands.
class TOutlineHost {
public:
    virtual ~TOutlineHost() = default;

    // Makes the view's row count follow the tree. False when the count stayed
    // the same, so that the caller repaints the whole view.
    virtual bool SyncRowCount() { return true; }
    virtual void MeasureWidestRow() {}
    virtual void Repaint() {}
    virtual void RepaintRow(std::int32_t /*row*/) {}
    virtual void NotifyExpanded(std::int32_t /*index*/) {}
    virtual void NotifyCollapsed(std::int32_t /*index*/) {}
    // Makes the node's row the current row.
    virtual void ShowNodeRow(TOutlineNode& /*node*/) {}
    // The selected node was destroyed: take the selection from the current row again.
    virtual void SelectFromCurrentRow() {}
    // The application's error display: the add operations report their
    // failures here instead of raising them.
    virtual void ShowError(const std::exception& /*error*/) {}
};
