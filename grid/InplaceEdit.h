#pragma once

#include "platform/ui/Input.h"
#include "platform/ui/Rect.h"

#include <QLineEdit>
#include <cstdint>
#include <string>

class TCustGrid;

// The edit control that the grid lays over its current cell while the cell
// is edited. Qt's line edit stands in for the masked edit: its input mask
// and maximum length, its selection and caret.
//
// The grid creates it on first need, loads it, moves it and takes its text
// back (grid/CustGridEdit.cpp); the editor hands most navigation keys on to
// the grid and asks the grid whether its text may change. It is shown and
// hidden only through Place and Hide.
class TInplaceEdit : public QLineEdit {
public:
    explicit TInplaceEdit(TCustGrid* grid);

    TCustGrid* Grid = nullptr;
    // When the last left press on the grid happened, in milliseconds since
    // the epoch; 0 after a press on the editor.
    std::int64_t ClickTime = 0;

    std::string Text() const;
    void SetText(const std::string& text);
    void SetEditMask(const std::string& mask);
    // 0 is no limit; -1 (nothing may change) is answered by the grid's
    // CanEditModify.
    void SetMaxLength(int limit);
    void SelectAll() { selectAll(); }
    // Removes the selection, keeping the caret.
    void Deselect() { deselect(); }

    void Hide();
    // Shows the editor over the rectangle (grid client coordinates); an
    // empty rectangle hides it. Takes the focus when the grid has it.
    void Place(const TRect& rect, bool redraw);
    void MoveTo(const TRect& rect) { Place(rect, true); }
    void Reposition(const TRect& rect) { Place(rect, false); }
    // Repaints the editor and the part of the grid below it.
    void InvalidateEditor();

    // The editor's keys and characters, before the line edit's own handling:
    // each sets its argument to 0 when the line edit must not see it.
    virtual void HandleKeyDown(std::uint16_t& key, TShiftState shift);
    virtual void HandleKeyPress(char32_t& key);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Sends the key to the grid's own key handling instead of the editor's.
    void SendToGrid(std::uint16_t& key, TShiftState shift);
    // The grid's key-down event handler, when it has one, sees the key.
    void FireGridKeyDown(std::uint16_t& key, TShiftState shift);
    struct TSelection {
        int Start;
        int End;
    };
    // The selected characters, or the caret as an empty selection.
    TSelection SelectionOrCaret() const;
    // The caret stands at the left (right) end of the text, or the whole
    // text is selected.
    bool CaretAtLeft() const;
    bool CaretAtRight() const;
    // The line edit asks nothing before it changes its text: it is made
    // read-only for as long as the grid says the text may not change.
    void FollowCanEditModify();
};
