#pragma once

#include "grid/Grid.h"
#include "platform/ui/AccessibleRows.h"
#include "platform/ui/Bitmap.h"
#include "tree/OutlineHost.h"
#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"
#include "tree/read/DirectoryRead.h"
#include "tree/view/OutlineStrings.h"
#include "tree/view/RowChange.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TOutlineStyle : std::uint8_t {
    osText,
    osPlusMinusText,
    osPictureText,
    osPlusMinusPictureText,
    osTreeText,
    osTreePictureText,
};

enum TOutlineOption : std::uint8_t {
    ooDrawTreeRoot = 1 << 0,
    ooDrawFocusRect = 1 << 1,
    ooStretchBitmaps = 1 << 2,
};
using TOutlineOptions = std::uint8_t;

// The glyph slots, and the set of them as bits (slot i is bit i).
enum TGlyphSlot : std::uint8_t {
    glPlus = 0,
    glMinus = 1,
    glOpen = 2,
    glClosed = 3,
    glLeaf = 4,
};
using TGlyphSlots = std::uint8_t;
inline constexpr int GlyphSlotCount = 5;

// The caption path after a read and after each zoom; at most 79 characters.
using TPathChangeEvent = std::function<void(QWidget& Sender, const std::string& aPath)>;

// The size outline view: one row per visible directory of its tree, each with
// its indentation, folder glyph, name, size text and a bar as long as its
// share of the top row's size. It owns the tree and the read that fills it;
// the grid base supplies rows, scrolling, the current row and the input
// plumbing.
//
// State lives in one place: the tree's own state (root, numbering, bulk
// changes, selected node, zoom) in the TOutlineTree; what is shown and how in
// the fields below. The view hears of the tree's changes as its TOutlineHost
// and of the read's as its TReadHost.
//
// Construction, properties and bookkeeping: Rootline.cpp; painting:
// RootlinePaint.cpp; selection, keys, mouse and zoom: RootlineInput.cpp;
// what assistive technology hears of the rows: RootlineAccessible.cpp.
class TRootline : public TCustGrid,
                  public TOutlineHost,
                  public TReadHost,
                  public TOutlineStringsOwner,
                  public TAccessibleRows {
public:
    explicit TRootline(QWidget* owner = nullptr);
    ~TRootline() override;

    TOutlineTree& Tree() { return *Tree_; }
    const TOutlineTree& Tree() const { return *Tree_; }
    TOutlineStrings& Lines() { return *Strings_; }
    TDirectoryRead& DirectoryRead() { return *Read_; }
    TOutlineNode* RootNode() const { return Tree_->RootNode(); }
    TOutlineNode* SelectedNode() const { return Tree_->SelectedNode(); }
    TOutlineNode* ZoomParent() const { return Tree_->ZoomParent(); }

    // Published properties.
    TColor BarColor() const { return BarColor_; }
    void SetBarColor(TColor value);
    TColor BarTextColor() const { return BarTextColor_; }
    void SetBarTextColor(TColor value);
    TOutlineStyle OutlineStyle() const { return OutlineStyle_; }
    void SetOutlineStyle(TOutlineStyle value);
    TOutlineOptions Options() const { return Options_; }
    void SetOptions(TOutlineOptions value);
    TPathChangeEvent OnPathChange;
    // Joins names into paths; read and written directly.
    std::string& ItemSeparator() { return Tree_->ItemSeparator; }
    // How far a running read has come, once per directory.
    std::function<void(const TReadProgress& progress)> OnReadProgress;
    // Hear of expansions and collapses by node index; the program attaches none.
    std::function<void(TRootline&sender, std::int32_t index)> OnExpand, OnCollapse;

    // Size mode and bars.
    TSizeMode SizeMode() const override { return SizeMode_; }
    void SetSizeMode(TSizeMode mode);
    // The order of every directory's children: the read's name order, or
    // largest first in the size mode, which it follows. The selected row's
    // directory stays selected.
    TChildOrder ChildOrder() const { return ChildOrder_; }
    void SetChildOrder(TChildOrder order);
    // While held, a change of the totals moves no row; letting go puts the
    // children in order again. For changes that come while the user looks.
    void HoldChildOrder(bool hold);
    std::int64_t BarScale() const { return BarScale_; }
    std::int16_t BarAreaWidth() const { return BarAreaWidth_; }
    std::int16_t BarStretch() const { return BarStretch_; }
    void RecordClientWidth();
    std::int64_t LargestBarSize() const;
    void ComputeBarStretch();

    // Font measures, taken at the end of loading.
    int FontHeight() const { return FontHeight_; }
    int FontLeading() const { return FontLeading_; }
    int GlyphHeight() const { return GlyphHeight_; }
    int SizeTabStop() const { return SizeTabStop_; }

    // Reading a drive.
    std::int16_t ReadDirectories(const std::string& rootPath,
                                 TReadPlace place = TReadPlace::InPlace);
    // One directory read again in place, and one taken out of the tree (it
    // went to the trash); the bars follow the new totals.
    std::int16_t ReadSubtree(TOutlineNode& node, const std::string& readTopPath);
    // The same from any source of listings, for trees held in memory.
    std::int16_t ReadSubtree(TOutlineNode& node, TListingSource& source);
    void RemoveSubtree(TOutlineNode& node);
    // One directory listed again alone (its files; its subdirectories only
    // named, into `subdirectories`), and a new empty subdirectory in its
    // place, to be read with ReadSubtree.
    std::int16_t RelistDirectory(TOutlineNode& node, const std::string& readTopPath,
                                 std::vector<std::string>& subdirectories);
    TOutlineNode* AddSubdirectory(TOutlineNode& parent, const std::string& name);
    void CancelRead() { Read_->CancelRead(); }
    bool Reading() const { return Read_->Reading(); }

    // Rows and the column.
    bool SyncRowCount() override;
    void MeasureWidestRow() override;
    int RowDisplayWidth(TOutlineNode& node);
    void SetDisplayWidth(int width);
    void SetRowHeight(int height);

    // Glyph slots; an empty bitmap is an empty slot.
    const TBitmap& GetGlyph(int slot);
    void SetGlyph(int slot, const TBitmap* picture);
    TGlyphSlots UserGlyphs() const { return UserGlyphs_; }
    // The slots a stored layout asks to leave empty, applied by FinishLoading.
    void SetGlyphsToClear(TGlyphSlots toClear) { GlyphsToClear_ = toClear; }

    // After the owner has set the properties: measures the font and sets the
    // row height, and brings rows and selection in line with the tree.
    void FinishLoading() override;

    // Stored properties (tree/view/RootlineStored.cpp): the grid's, then "Data",
    // the one byte of UserGlyphs, stored when any slot was set.
    void DefineProperties(TFiler& filer) override;
    void WriteGlyphSet(TStream& stream);
    void ReadGlyphSet(TStream& stream);
    bool LoadingFromLayout() const override { return Loading(); }

    void NotifyExpanded(std::int32_t index) override;
    void NotifyCollapsed(std::int32_t index) override;
    void HandleSize() override;
    void HandleFontChange() override;

    // Painting.
    void DrawCell(std::int32_t col, std::int32_t row, const TRect& rect,
                  TGridDrawState state) override;
    void RefreshLabel(TOutlineNode& node, TSizeMode mode);
    // A label's width; an unreadable directory's label ends in its mark.
    int LabelExtent(const std::string& text, const std::string& mark = {});
    // What follows a row's texts: its marks, unreadable and changed.
    std::string RowMark(const TOutlineNode& node) const;
    // Whether a directory changed on the disk moments ago; none by default.
    std::function<bool(const TOutlineNode& node)> RecentlyChanged;

    // A comparison with a saved read: each row's change, in the size mode
    // shown; the key of TChildOrder::Change; the largest change below the top
    // row, the scale of the change bars. None by default.
    std::function<TRowChange(const TOutlineNode& node)> RowChange;
    TChangeKey ChangeKey;
    std::function<std::int64_t()> ChangeScale;
    // The change bars' colour, as readable on the window's colour.
    TColor ChangeBarColor() const;
    // After the rows' changes were found anew: the order, the widths and the
    // rows follow.
    void ChangesFound();
    // After the tree changed at a directory: `below`, everything below it was
    // read again; else only its own files and which subdirectories it has
    // (a listing of it alone, a removal of one of them). None by default.
    std::function<void(TOutlineNode& node, bool below)> OnSubtreeChanged;

    // The rows as assistive technology hears them (RootlineAccessible.cpp).
    int AccessibleRowCount() override;
    TRow AccessibleRow(int index) override;
    int AccessibleTopRow() override;
    int AccessibleShownRowCount() override;
    int AccessibleCurrentRow() override;
    void AccessibleSetExpanded(int index, bool expanded) override;

    // Selection and interaction.
    void SelectItem(std::int32_t index);
    std::int32_t SelectedItemIndex();
    void ShowNodeRow(TOutlineNode& node) override;
    void ResetSelection() { Tree_->SetSelectedNode(nullptr); }
    void HandleClick() override;
    void HandleDoubleClick() override;
    void HandleKeyDown(std::uint16_t& key, TShiftState shift) override;
    void HandleKeyPress(char32_t& key) override;
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void ZoomIn(TOutlineNode& node);
    void ZoomOut();

    // The zoom as commands, for the keyboard and the menus: into the selected
    // row's directory (which then is the selected top row), and out one level
    // (the directory zoomed out of stays selected). Each does nothing where it
    // does not apply.
    TOutlineNode* SelectedRowNode();
    bool CanZoomInSelected();
    bool CanZoomOut() const { return ZoomParent() != nullptr && !Reading(); }
    void ZoomInSelected();
    void ZoomOutOneLevel();

private:
    // The tree's side.
    // Within a bulk change the repaint waits for its end, which repaints anyway.
    void Repaint() override;
    void RepaintRow(std::int32_t row) override;
    void SelectFromCurrentRow() override;
    void ShowError(const std::exception& error) override;

    // The read's side.
    void PumpMessages(const TReadProgress& progress) override;
    void TreeCleared() override;
    void SetBarScale(std::int64_t scale) override;
    void LayOutBars() override;
    void PathChanged(const std::string& path) override;

    void SetBarScaleFromTop();
    void TotalsChanged();
    void SubtreeChanged(TOutlineNode& node, bool below);
    void ApplyChildOrder();
    void TreeRead() override;
    int WidestRowBelow(TOutlineNode& node);

    // Painting, one step each; barRight is the current row's bar edge.
    struct TRowPaint;
    std::int16_t DrawBar(TRect bar, TOutlineNode& node);
    void DrawChangeBar(const TRect& bar, const TRowChange& change);
    void DrawRowTexts(TRect text, const TRowPaint& row);
    void DrawGlyph(const TRect& cell, const TBitmap& picture, int barRight);
    void DrawTreeLines(const TRect& cell, TOutlineNode& node);
    void DrawFocus(const TRect& cell, TRect text, const TRowPaint& row);
    static std::int64_t ShownSize(const TOutlineNode& node, TSizeMode mode);

    // Selection without the round trip through indices.
    void SelectNode(TOutlineNode* node);
    TOutlineNode* CurrentRowNode();
    void ExpandAllOf(TOutlineNode& node);
    void FinishZoom();

    std::unique_ptr<TOutlineTree> Tree_;
    std::unique_ptr<TOutlineStrings> Strings_;
    std::unique_ptr<TDirectoryRead> Read_;
    std::int64_t BarScale_ = 1;
    std::int16_t BarAreaWidth_ = 0;
    int FontLeading_ = 0;
    int GlyphHeight_ = 0;
    int SizeTabStop_ = 0;
    TColor BarColor_ = clBlack;
    TColor BarTextColor_ = clBlack;
    std::int16_t BarStretch_ = 0;
    TSizeMode SizeMode_ = smAllocatedSize;
    TChildOrder ChildOrder_ = TChildOrder::Name;
    bool ChildOrderHeld_ = false;
    int FontHeight_ = 0;
    TGlyphSlots UserGlyphs_ = 0;
    TGlyphSlots GlyphsToClear_ = 0;
    std::array<TBitmap, GlyphSlotCount> Glyphs_;
    TOutlineStyle OutlineStyle_ = osTreePictureText;
    TOutlineOptions Options_ = ooDrawFocusRect;
    bool SettingWidth_ = false;
    bool SettingRowCount_ = false;
};
