#pragma once

#include "platform/ui/Rect.h"

#include <QLineEdit>
#include <cstdint>
#include <string>

class TCustGrid;

// The edit control that the grid lays over its current cell while a cell is
// edited. It is shown and hidden only through Place and Hide.
class TInplaceEdit : public QLineEdit {
public:
    explicit TInplaceEdit(TCustGrid* grid);

    TCustGrid* Grid = nullptr;
    // When the last left press on the grid happened, in milliseconds; 0
    // after a press on the editor.
    std::int64_t ClickTime = 0;

    std::string Text() const;
    void SetText(const std::string& text);
    void SetEditMask(const std::string& mask);
    void SetMaxLength(int limit);
    void SelectAll() { selectAll(); }
    void Deselect();

    void Hide();
    void Place(const TRect& rect, bool redraw);
    void MoveTo(const TRect& rect) { Place(rect, true); }
    void Reposition(const TRect& rect) { Place(rect, false); }
};
