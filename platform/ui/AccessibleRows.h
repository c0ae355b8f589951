#pragma once

#include "platform/ui/Rect.h"

#include <string>

class TAccessibleRowList;

// A control that paints its own rows tells assistive technology (a screen
// reader on the desktop's accessibility bus) what they show: its client area
// becomes a list of the rows now on screen, each named by its text, with a
// description (for the size outline view, the size text).
class TAccessibleRows {
public:
    struct TRow {
        std::string Name;
        std::string Description;
        TRect Bounds; // in client coordinates
    };

    TAccessibleRows();
    virtual ~TAccessibleRows();
    TAccessibleRows(const TAccessibleRows&) = delete;
    TAccessibleRows& operator=(const TAccessibleRows&) = delete;

    virtual int AccessibleRowCount() = 0;
    virtual TRow AccessibleRow(int index) = 0;

private:
    friend class TAccessibleRowList;
    // The list that shows these rows, while the bus asks for it.
    TAccessibleRowList* List_ = nullptr;
};
