// Keys, characters, the mouse, the selection timer, the cursor, focus and
// size. Sizing and moving rows and columns are in CustGridSizing.
#include "grid/CustGrid.h"
#include "grid/InplaceEdit.h"

#include <QDateTime>
#include <algorithm>

namespace {

// A value above high becomes high; otherwise one below low becomes low.
std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    if (value > high) {
        return high;
    }
    return value < low ? low : value;
}

} // namespace

bool TCustGrid::CanGridAcceptKey(std::uint16_t, TShiftState) {
    return true;
}

// Where a key asks the current cell and the first visible cell to go; the
// caller keeps both inside the grid.
struct TCustGrid::TKeyTarget {
    TGridCoord Current;
    TGridCoord TopLeft;
};

// Works only on the proposed target and changes nothing in the grid. Positions may fall outside
// the grid here, since HandleKeyDown clamps them.
void TCustGrid::CtrlKeyTarget(std::uint16_t code, const TGridDrawInfo& info,
                              TKeyTarget& target) const {
    // The distance from the first column to the last full one: with columns 3 to 8 visible it is
    // 5. At least 1, so that a very wide column cannot stop the paging.
    const std::int32_t pageWidth = std::max(1, info.LastFullVisibleCol - LeftCol());
    const bool rowSelect = Options_ & goRowSelect;
    switch (code) {
    case vk::Prior:
        target.Current.Y = TopRow();
        break;
    case vk::Next:
        target.Current.Y = info.LastFullVisibleRow;
        break;
    case vk::Home:
        target.Current = {FixedCols_, FixedRows_};
        break;
    case vk::End:
        target.Current = {ColCount_ - 1, RowCount_ - 1};
        break;
    case vk::Left:
    case vk::Right:
        if (!rowSelect) {
            const std::int32_t step = code == vk::Left ? -pageWidth : pageWidth;
            // Both move by the same step, so the current cell keeps its place in the window unless
            // clamping shortens one of the moves.
            target.Current.X += step;
            target.TopLeft.X += step;
        }
        break;
    case vk::Up:
        target.TopLeft.Y -= 1; // the current cell stays, even out of view
        break;
    case vk::Down:
        target.TopLeft.Y += 1;
        break;
    default:
        break;
    }
}

// The shift state is taken by reference because TabTarget may clear ssShift, and HandleKeyDown
// reads it again afterwards.
void TCustGrid::PlainKeyTarget(std::uint16_t code, TShiftState& shift, const TGridDrawInfo& info,
                               TKeyTarget& target) {
    // One less than the number of full rows, so a page keeps one row in common: with rows 10 to 19
    // visible the step is 9, and Next makes row 19 the top row.
    const std::int32_t pageHeight = std::max(1, info.LastFullVisibleRow - TopRow());
    const bool rowSelect = Options_ & goRowSelect;
    // With whole rows selected, the sideways keys move between rows.
    std::int32_t& sideways = rowSelect ? target.Current.Y : target.Current.X;
    switch (code) {
    case vk::Up:
        target.Current.Y -= 1;
        break;
    case vk::Down:
        target.Current.Y += 1;
        break;
    case vk::Left:
        sideways -= 1;
        break;
    case vk::Right:
        sideways += 1;
        break;
    case vk::Prior:
        target.Current.Y -= pageHeight;
        target.TopLeft.Y -= pageHeight;
        break;
    case vk::Next:
        target.Current.Y += pageHeight;
        target.TopLeft.Y += pageHeight;
        break;
    case vk::Home:
        sideways = rowSelect ? FixedRows_ : FixedCols_;
        break;
    case vk::End:
        sideways = rowSelect ? RowCount_ - 1 : ColCount_ - 1;
        break;
    case vk::Tab:
        if (!(shift & ssAlt)) {
            TabTarget(shift, target.Current);
        }
        break;
    case vk::F2:
        // Acts at once instead of setting a target; the target still equals the present position,
        // so the key moves nothing.
        SetEditorMode(true);
        break;
    default:
        break;
    }
}

// Steps to the next tab stop, wrapping to the next (or, with Shift, the
// previous) row. A step after Shift+Tab goes forward again: the shift state
// is cleared by the first step.
void TCustGrid::TabTarget(TShiftState& shift, TGridCoord& cell) const {
    // With 4 columns, 1 of them fixed, a step from column 3 reaches 4, wraps to column 1 and goes
    // down a row; past the last row it wraps to the first one that is not fixed. The search also
    // ends on coming back to the current column, otherwise a grid without tab stops would loop
    // forever.
    do {
        if (shift & ssShift) {
            if (--cell.X < FixedCols_) {
                cell.X = ColCount_ - 1;
                if (--cell.Y < FixedRows_) {
                    cell.Y = RowCount_ - 1;
                }
            }
            // The cleared flag reaches HandleKeyDown through the reference, so FocusCell gets true
            // as its last argument after Shift+Tab, just as after Tab.
            shift &= ~ssShift;
        } else if (++cell.X >= ColCount_) {
            cell.X = FixedCols_;
            if (++cell.Y >= RowCount_) {
                cell.Y = FixedRows_;
            }
        }
    } while (!TabStops(cell.X) && cell.X != Col());
}

// Keys are never consumed here: a derived grid sees the same key afterwards.
void TCustGrid::HandleKeyDown(std::uint16_t& key, TShiftState shift) {
    TCustomControl::HandleKeyDown(key, shift);
    // A refused key is left for the derived grid, but moves nothing here.
    const std::uint16_t code = CanGridAcceptKey(key, shift) ? key : 0;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Both start at the present position, so a key that sets no target causes neither a scroll nor
    // a move.
    TKeyTarget target{Current_, TopLeft_};
    if (shift & ssCtrl) {
        CtrlKeyTarget(code, info, target);
    } else {
        PlainKeyTarget(code, shift, info, target);
    }
    // The limit for scrolling is the first visible cell that belongs to the last column and row,
    // not the last cell itself.
    const TGridCoord max = CalcMaxTopLeft({ColCount_ - 1, RowCount_ - 1}, info);
    const TGridCoord topLeft{Clamp(target.TopLeft.X, FixedCols_, max.X),
                             Clamp(target.TopLeft.Y, FixedRows_, max.Y)};
    if (topLeft != TopLeft_) {
        MoveTopLeft(topLeft.X, topLeft.Y);
    }
    const TGridCoord current{Clamp(target.Current.X, FixedCols_, ColCount_ - 1),
                             Clamp(target.Current.Y, FixedRows_, RowCount_ - 1)};
    // Compared after clamping, so a key at the edge does nothing: with 1 fixed row, Up from row 1
    // asks for row 0, is put back to 1 and never reaches FocusCell.
    if (current != Current_) {
        FocusCell(current.X, current.Y, !(shift & ssShift));
    }
}

void TCustGrid::HandleKeyPress(char32_t& key) {
    TCustomControl::HandleKeyPress(key);
    // Enter switches the editor on or off, and the key is zeroed to mark it as used. With
    // goAlwaysShowEditor it passes through untouched.
    if (!(Options_ & goAlwaysShowEditor) && key == 13) {
        if (EditorMode_) {
            HideEditor();
        } else {
            ShowEditor();
        }
        key = 0;
    }
}

void TCustGrid::HandleCharacter(char32_t character) {
    // Backspace (8) and everything from the space (32) up start editing and go to the editor.
    // Other control characters, such as Enter (13), take the base class's path.
    if ((Options_ & goEditing) && (character == 8 || character >= 32)) {
        ShowEditorChar(character);
        return;
    }
    TCustomControl::HandleCharacter(character);
}

bool TCustGrid::WantsKey(std::uint16_t key, TShiftState) {
    // Tab is claimed for moving between cells only with goTabs and without row selection.
    return key == vk::Tab && (Options_ & goTabs) && !(Options_ & goRowSelect);
}

void TCustGrid::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // HideEdit, not HideEditor: the text is stored but EditorMode_ stays, so the UpdateEdit calls
    // further on can show the editor again at the new cell.
    HideEdit();
    if (CanFocus()) {
        SetFocus();
        // If the grid did not become the active control, the press is dropped before any selection
        // or drag begins, and the mouse capture is given up with it.
        if (!IsActiveControl()) {
            ReleaseCapture();
            return;
        }
    }
    if (button == mbLeft) {
        StampClickTime();
    }
    if (button == mbLeft && (shift & ssDouble)) {
        HandleDoubleClick();
    } else if (button == mbLeft) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        // Tried before the cell lookup, so a press on a sizing line does not also select a cell.
        // The return skips the base handler as well.
        if (StartSizing(x, y, info)) {
            return;
        }
        const TGridCoord cell = CalcCoordFromPoint(x, y, info);
        if (cell.X >= FixedCols_ && cell.Y >= FixedRows_) {
            if (Options_ & goEditing) {
                // A press on the current cell turns the editor on. A press on another cell only
                // moves there, and UpdateEdit shows the editor only if EditorMode_ was already
                // set.
                if (cell == Current_) {
                    ShowEditor();
                } else {
                    MoveCurrent(cell.X, cell.Y, true);
                    UpdateEdit();
                }
                // An editor this press created counts it too, so that the
                // very first double click on a cell reaches the editor.
                StampClickTime();
                HandleClick();
            } else {
                GridState_ = gsSelecting;
                // While the button is held outside the cells no mouse move need arrive, so the
                // timer keeps the selection growing.
                SetTimer(SelectionTimer, SelectionInterval);
                // With Shift only the anchor moves and the current cell stays, so the selection
                // stretches from it.
                if (shift & ssShift) {
                    MoveAnchor(cell);
                } else {
                    MoveCurrent(cell.X, cell.Y, true);
                }
            }
        } else {
            // Reached for fixed cells and also for points outside the grid, where cell is (-1,
            // -1).
            StartMoving(cell);
        }
    }
    try {
        TCustomControl::HandleMouseDown(button, shift, x, y);
    } catch (...) {
        // Takes a drag line that is still set off the screen before the exception leaves.
        if (MoveLine) {
            ToggleMoveLine();
        }
        throw;
    }
}

// The editor tells a double click from the time of the press on the grid.
void TCustGrid::StampClickTime() {
    if (InplaceEdit != nullptr) {
        InplaceEdit->ClickTime = QDateTime::currentMSecsSinceEpoch();
    }
}

void TCustGrid::HandleMouseMove(TShiftState shift, int x, int y) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    switch (GridState_) {
    case gsSelecting: {
        // Cells only partly visible are reached through the timer.
        const TGridCoord cell = CalcCoordFromPoint(x, y, info);
        if (cell.X >= FixedCols_ && cell.Y >= FixedRows_ && cell.X <= info.LastFullVisibleCol &&
            cell.Y <= info.LastFullVisibleRow && cell != Anchor_) {
            MoveAnchor(cell);
        }
        break;
    }
    case gsRowSizing:
    case gsColSizing:
        DragSizingLine(x, y, info);
        break;
    case gsRowMoving:
    case gsColMoving:
        DragMoveLine(x, y);
        break;
    case gsNormal:
        break;
    }
    TCustomControl::HandleMouseMove(shift, x, y);
}

void TCustGrid::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    try {
        switch (GridState_) {
        case gsSelecting:
            // Run with the release point while the state is still gsSelecting, so the selection
            // takes in the cell under the pointer even if no move came before.
            HandleMouseMove(shift, x, y);
            KillTimer(SelectionTimer);
            UpdateEdit();
            HandleClick();
            break;
        case gsRowSizing:
        case gsColSizing:
            FinishSizing();
            break;
        case gsRowMoving:
        case gsColMoving:
            FinishMoving();
            break;
        case gsNormal:
            UpdateEdit();
            break;
        }
    } catch (...) {
        // The drag has to end on failure too; otherwise later mouse moves would go on selecting,
        // sizing or moving with the button up.
        KillTimer(SelectionTimer);
        GridState_ = gsNormal;
        throw;
    }
    // Reset only after the switch, which depends on the state, and before the base handler, which
    // therefore sees the grid at rest.
    GridState_ = gsNormal;
    TCustomControl::HandleMouseUp(button, shift, x, y);
}

void TCustGrid::HandleTimer(int id) {
    // A tick that arrives after the drag has ended is ignored.
    if (id != SelectionTimer || GridState_ != gsSelecting) {
        return;
    }
    const TPoint p = MousePos();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridScrollDirection directions = 0;
    // Each axis is judged by itself, so a pointer beyond a corner gives two directions and scrolls
    // diagonally. Between the fixed boundary and the end of the full cells an axis adds nothing.
    if (p.X < info.HorzFixedBoundary) {
        directions |= sdLeft;
    } else if (p.X > info.HorzFullVisBoundary) {
        directions |= sdRight;
    }
    if (p.Y < info.VertFixedBoundary) {
        directions |= sdUp;
    } else if (p.Y > info.VertFullVisBoundary) {
        directions |= sdDown;
    }
    if (directions != 0) {
        TimedScroll(directions);
    }
}

void TCustGrid::TimedScroll(TGridScrollDirection directions) {
    // One cell per axis and tick, never into fixed cells or past the last one. Right and down from
    // (4, 4) gives (5, 5); if column 4 is the last, it gives (4, 5).
    TGridCoord next = Anchor_;
    if ((directions & sdLeft) && Anchor_.X > FixedCols_) {
        --next.X;
    }
    if ((directions & sdRight) && Anchor_.X < ColCount_ - 1) {
        ++next.X;
    }
    if ((directions & sdUp) && Anchor_.Y > FixedRows_) {
        --next.Y;
    }
    if ((directions & sdDown) && Anchor_.Y < RowCount_ - 1) {
        ++next.Y;
    }
    if (next != Anchor_) {
        MoveAnchor(next);
    }
}

TCursor TCustGrid::CursorAt(int x, int y) {
    HitTest = {x, y};
    TGridState state = GridState_;
    // During a drag the state of the drag decides, so the cursor stays the same when the pointer
    // strays from the line.
    if (state == gsNormal) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        state = CalcSizingState(x, y, info).State;
    }
    if (state == gsRowSizing) {
        return crVSplit;
    }
    return state == gsColSizing ? crHSplit : crDefault;
}

void TCustGrid::HandleSize() {
    UpdateScrollRange();
}

void TCustGrid::HandleExit() {
    TCustomControl::HandleExit();
    if (!(Options_ & goAlwaysShowEditor)) {
        HideEditor();
    }
}

void TCustGrid::HandleSetFocus(QWidget* lost) {
    // Focus coming back from the grid's own editor needs no repaint and must not show the editor
    // again.
    if (InplaceEdit == nullptr || lost != InplaceEdit) {
        InvalidateGridRect(Selection());
        UpdateEdit();
    }
}

void TCustGrid::HandleKillFocus(QWidget* gained) {
    InvalidateGridRect(Selection());
    // Focus passing to the editor is part of editing, so only a move elsewhere stores the text and
    // hides it. EditorMode_ stays, and HandleSetFocus can bring the editor back.
    if (InplaceEdit != nullptr && gained != InplaceEdit) {
        HideEdit();
    }
}
