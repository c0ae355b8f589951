#pragma once

#include "platform/ui/Rect.h"

#include <string>

class TAccessibleRowList;

// A control that paints its own rows of a tree tells assistive technology (a
// screen reader on the desktop's accessibility bus) what they show: its
// client area becomes a tree of all its rows, on screen or not, each named by
// its text, with a description (for the size outline view, the size text and
// the level), its level, whether it is open, and the current row as the
// focused one. A row's interface is made when the bus asks for it and only a
// bounded number of them is kept, so a million rows cost nothing.
class TAccessibleRows {
public:
    struct TRow {
        std::string Name;
        std::string Description;
        TRect Bounds;  // in client coordinates; empty when the row is not on screen
        int Level = 1; // 1 for the top row
        bool HasChildren = false;
        bool Expanded = false;
    };

    TAccessibleRows();
    virtual ~TAccessibleRows();
    TAccessibleRows(const TAccessibleRows&) = delete;
    TAccessibleRows& operator=(const TAccessibleRows&) = delete;

    // Every row, on screen or not; rows are numbered from 0.
    virtual int AccessibleRowCount() = 0;
    virtual TRow AccessibleRow(int index) = 0;
    // The first row on screen and how many there are.
    virtual int AccessibleTopRow() = 0;
    virtual int AccessibleShownRowCount() = 0;
    // The current row, or -1 when there are no rows.
    virtual int AccessibleCurrentRow() = 0;
    // The Expand and Collapse actions.
    virtual void AccessibleSetExpanded(int index, bool expanded) = 0;

    // The current row moved: it becomes the bus's focus, which a screen
    // reader speaks, while the control has the keyboard.
    void AccessibleCurrentRowMoved();
    // Rows opened or closed: the current row's state is sent again, once
    // for all the changes made before the next turn of the event loop.
    void AccessibleRowsExpandedOrCollapsed();

private:
    friend class TAccessibleRowList;
    TAccessibleRowList* List();
    // The tree that shows these rows, while the bus asks for it.
    TAccessibleRowList* List_ = nullptr;
    bool StateChangePending_ = false;
};
