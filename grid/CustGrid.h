#pragma once

#include "grid/Extents.h"
#include "grid/GridAxis.h"
#include "grid/GridError.h"
#include "grid/GridTypes.h"
#include "platform/Filer.h"
#include "platform/ui/CustomControl.h"

#include <cstdint>
#include <string>
#include <vector>

class TInplaceEdit;

// The scrolling grid control. It owns no cell contents: it keeps the counts of
// columns and rows, their sizes, the leading fixed (non-scrolling) cells, the
// current cell, the selection anchor and the first visible scrolling cell,
// and calls DrawCell for every visible cell that needs painting.
//
// A million rows without own heights cost nothing but their count: the
// geometry is recomputed on demand and only walks the cells on screen.
//
// Every move of the current cell made by the user ends in HandleClick.
class TCustGrid : public TCustomControl, public TStoredComponent {
public:
    explicit TCustGrid(QWidget* parent = nullptr);
    ~TCustGrid() override;

    // Counts and sizes.
    std::int32_t ColCount() const { return ColCount_; }
    void SetColCount(std::int32_t value);
    std::int32_t RowCount() const { return RowCount_; }
    void SetRowCount(std::int32_t value);
    int FixedCols() const { return FixedCols_; }
    void SetFixedCols(int value);
    int FixedRows() const { return FixedRows_; }
    void SetFixedRows(int value);
    int DefaultColWidth() const { return DefaultColWidth_; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return DefaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    int ColWidths(std::int32_t index) const;
    void SetColWidths(std::int32_t index, int value);
    int RowHeights(std::int32_t index) const;
    void SetRowHeights(std::int32_t index, int value);
    bool TabStops(std::int32_t index) const;
    bool HasColWidths() const { return ColWidths_.Exists(); }
    bool HasRowHeights() const { return RowHeights_.Exists(); }
    int GridLineWidth() const { return GridLineWidth_; }
    void SetGridLineWidth(int value);
    TColor FixedColor = clBtnFace;

    // Options and window style.
    TGridOptions GridOptions() const { return Options_; }
    void SetGridOptions(TGridOptions value);
    TScrollStyle ScrollBars() const { return ScrollBars_; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle BorderStyle() const { return BorderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    bool DefaultDrawing = true;
    bool SaveCellExtents = true;

    // The current cell, the selection and the scroll position.
    std::int32_t Col() const { return Current_.X; }
    std::int32_t Row() const { return Current_.Y; }
    void SetRow(std::int32_t value);
    std::int32_t LeftCol() const { return TopLeft_.X; }
    std::int32_t TopRow() const { return TopLeft_.Y; }
    TGridCoord Current() const { return Current_; }
    TGridCoord Anchor() const { return Anchor_; }
    TGridCoord TopLeft() const { return TopLeft_; }
    TGridRect Selection() const;
    int ColOffset() const { return ColOffset_; }
    TGridState GridState() const { return GridState_; }

    // Sets the row count and scrolls to the first row without moving the
    // current cell; the caller moves it when it lies beyond the new count.
    void ResetRows(std::int32_t count);

    // Geometry: one computation for painting, hit testing and scrolling.
    void CalcFixedInfo(TGridDrawInfo& info) const;
    void CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const;
    void CalcDrawInfo(TGridDrawInfo& info) const;
    TGridCoord CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const;
    TGridCoord CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info) const;
    TGridCoord MouseCoord(int x, int y) const;
    TRect GridRectToScreenRect(TGridRect rect, bool includeLine) const;
    TRect BoxRect(std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) const;
    TRect CellRect(std::int32_t col, std::int32_t row) const;

    // Painting.
    void Paint() override;
    virtual void DrawCell(std::int32_t col, std::int32_t row, const TRect& rect,
                          TGridDrawState state) = 0;
    void InvalidateCell(std::int32_t col, std::int32_t row);
    void InvalidateGridRect(const TGridRect& rect);
    void SelectionMoved(const TGridRect& oldSelection);

    // Moving the current cell, the anchor and the scroll position.
    void MoveCurrent(std::int32_t col, std::int32_t row, bool moveAnchor);
    void MoveAnchor(const TGridCoord& coord);
    void FocusCell(std::int32_t col, std::int32_t row, bool moveAnchor);
    void ClampInView(const TGridCoord& coord);
    void MoveTopLeft(std::int32_t left, std::int32_t top);
    void TopLeftMoved(const TGridCoord& oldTopLeft);
    void ScrollData(int dx, int dy);
    void UpdateScrollPos();
    void UpdateScrollRange();
    void ModifyScrollBar(TScrollBarKind bar, int code, int pos);
    void ModifyPixelScrollBar(int code, int pos);

    // (a * b + c / 2) / c without overflow; 0 when c is 0.
    static std::uint32_t LongMulDiv(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    // The in-place editor's side of the grid.
    bool EditorMode() const { return EditorMode_; }
    void SetEditorMode(bool value);
    void ShowEditor();
    void HideEditor();
    void ShowEditorChar(char32_t character);
    void UpdateEdit();
    void HideEdit();
    void UpdateText();
    TInplaceEdit* InplaceEditor() const { return InplaceEdit; }
    std::int32_t InplaceCol() const { return InplaceCol_; }
    std::int32_t InplaceRow() const { return InplaceRow_; }

    // The stored properties "ColWidths" and "RowHeights": lists of one
    // integer per column (row), written only when the array exists and
    // SaveCellExtents is set, read back through the setters. A derived grid
    // adds its own properties after these.
    void DefineProperties(TFiler& filer) override;
    // The same lists as values.
    bool StoresColWidths() const { return SaveCellExtents && ColWidths_.Exists(); }
    bool StoresRowHeights() const { return SaveCellExtents && RowHeights_.Exists(); }
    std::vector<int> ColWidthsList() const;
    std::vector<int> RowHeightsList() const;
    void ReadColWidths(const std::vector<int>& widths);
    void ReadRowHeights(const std::vector<int>& heights);

    // Hooks for derived grids.
    virtual void SizeChanged(std::int32_t oldColCount, std::int32_t oldRowCount);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual bool SelectCell(std::int32_t col, std::int32_t row);
    virtual void TopLeftChanged();
    virtual void AdjustSize(std::int32_t index, std::int32_t amount, bool rows);
    virtual bool CanGridAcceptKey(std::uint16_t key, TShiftState shift);
    virtual void TimedScroll(TGridScrollDirection directions);
    virtual void ColumnMoved(std::int32_t from, std::int32_t to);
    virtual void RowMoved(std::int32_t from, std::int32_t to);
    virtual bool CanEditShow();
    virtual bool CanEditAcceptKey(char32_t key);
    virtual bool CanEditModify();
    virtual std::string GetEditText(std::int32_t col, std::int32_t row);
    virtual void SetEditText(std::int32_t col, std::int32_t row, const std::string& text);
    virtual std::string GetEditMask(std::int32_t col, std::int32_t row);
    virtual int GetEditLimit();
    virtual TInplaceEdit* CreateEditor();

    // Input and window handling.
    void CreateParams(TCreateParams& params) override;
    void HandleKeyDown(std::uint16_t& key, TShiftState shift) override;
    void HandleKeyPress(char32_t& key) override;
    void HandleCharacter(char32_t character) override;
    bool WantsKey(std::uint16_t key, TShiftState shift) override;
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleMouseMove(TShiftState shift, int x, int y) override;
    void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleScroll(TScrollBarKind bar, int code, int pos) override;
    void HandleTimer(int id) override;
    void HandleSize() override;
    void HandleFontChange() override;
    void HandleCtl3DChange() override;
    void HandleSetFocus(QWidget* lost) override;
    void HandleKillFocus(QWidget* gained) override;
    void HandleExit() override;
    TCursor CursorAt(int x, int y) override;

    // The selection timer's identifier and interval.
    static constexpr int SelectionTimer = 1;
    static constexpr int SelectionInterval = 60;

    // The line that shows a dragged boundary or a drop place: its state, for
    // painting over the cells.
    bool SizingLineShown() const { return SizingLine; }
    bool MoveLineShown() const { return MoveLine; }

protected:
    // Fields of a drag in progress.
    std::int32_t SizingIndex = 0;
    int SizingPos = 0;
    int SizingOfs = 0;
    std::int32_t MoveIndex = 0;
    std::int32_t MovePos = 0;
    TPoint HitTest;

private:
    // The axes as the geometry walks them; with a draw info, with its line
    // width, fixed boundary and extent on that axis.
    TAxis Columns() const;
    TAxis Rows() const;
    TAxis Columns(const TGridDrawInfo& info) const;
    TAxis Rows(const TGridDrawInfo& info) const;

    // A boundary under a point that may be dragged, and where it is.
    struct TSizingState {
        TGridState State = gsNormal;
        std::int32_t Index = -1;
        int Pos = 0;
        int Ofs = 0; // the point's distance before the boundary
    };

    struct TKeyTarget;
    void CtrlKeyTarget(std::uint16_t code, const TGridDrawInfo& info, TKeyTarget& target) const;
    void PlainKeyTarget(std::uint16_t code, TShiftState& shift, const TGridDrawInfo& info,
                        TKeyTarget& target);
    void TabTarget(TShiftState& shift, TGridCoord& cell) const;
    void ChangeSize(std::int32_t newColCount, std::int32_t newRowCount);
    void UpdateCountsAndCurrent();
    void Initialize();
    void DrawCells(const TGridDrawInfo& info, TColor color, TGridDrawState extra);
    void PaintCell(std::int32_t col, std::int32_t row, const TRect& rect, TColor color,
                   TGridDrawState state, bool focused);
    void PaintUncoveredAreas(const TGridDrawInfo& info);
    void DrawMoveAndSizingLines(const TGridDrawInfo& info);
    TSizingState CalcSizingState(int x, int y, const TGridDrawInfo& info) const;
    bool StartSizing(int x, int y, const TGridDrawInfo& info);
    bool StartMoving(const TGridCoord& cell);
    void DragSizingLine(int x, int y, const TGridDrawInfo& info);
    void DragMoveLine(int x, int y);
    void ToggleSizingLine(const TGridDrawInfo& info);
    void ToggleMoveLine();
    TRect SizingLineRect(const TGridDrawInfo& info) const;
    TRect MoveLineRect() const;
    void SetHorzRange(int width, int height);
    int MaxColOffset(int clientWidth) const;
    void LimitColOffset(int maxOffset);
    static bool HasHorzBar(TScrollStyle style) { return style == ssHorizontal || style == ssBoth; }
    static bool HasVertBar(TScrollStyle style) { return style == ssVertical || style == ssBoth; }
    void FinishSizing();
    void FinishMoving();
    void LoadEditor();
    void StampClickTime();

    TGridCoord Anchor_{1, 1};
    TBorderStyle BorderStyle_ = bsSingle;
    bool CanEditModifyFlag = true;
    std::int32_t ColCount_ = 5;
    TExtents ColWidths_;
    TExtents TabStops_;
    TGridCoord Current_{1, 1};
    int DefaultColWidth_ = 64;
    int DefaultRowHeight_ = 24;
    int FixedCols_ = 1;
    int FixedRows_ = 1;
    int GridLineWidth_ = 1;
    TGridOptions Options_ =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    std::int32_t RowCount_ = 5;
    TExtents RowHeights_;
    TScrollStyle ScrollBars_ = ssBoth;
    TGridCoord TopLeft_{1, 1};
    TInplaceEdit* InplaceEdit = nullptr;
    std::int32_t InplaceCol_ = -1;
    std::int32_t InplaceRow_ = -1;
    bool EditorMode_ = false;
    int ColOffset_ = 0;
    TGridState GridState_ = gsNormal;
    bool SizingLine = false;
    bool MoveLine = false;
};
