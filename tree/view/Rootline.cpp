// The view's state: construction, properties, the size mode and the bars,
// rows and the column width, glyphs, the end of loading and the read.
#include "tree/view/Rootline.h"

#include "platform/OpenFileLimit.h"
#include "platform/ui/Application.h"
#include "tree/view/RootlineLayout.h"

#include <algorithm>

namespace {

// Sets a flag for as long as the scope lasts, also when a step raises.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

// The slots' own resources, which the program does not carry: every slot
// starts empty and the program's folders are set afterwards.
constexpr const char* SlotResourceNames[GlyphSlotCount] = {"PLUS", "MINUS", "OPEN", "CLOSED",
                                                           "LEAF"};

TGlyphSlots SlotBit(int slot) {
    return static_cast<TGlyphSlots>(1u << slot);
}

} // namespace

TRootline::TRootline(QWidget* owner) : TCustGrid(owner) {
    resize(121, 97);
    SetColor(clWindow);
    ParentColor = false;
    SetRowCount(0);
    SetColCount(1);
    SetFixedCols(0);
    SetFixedRows(0);
    DefaultDrawing = false;
    Tree_ = std::make_unique<TOutlineTree>(this);
    Strings_ = std::make_unique<TOutlineStrings>(*Tree_, this);
    Read_ = std::make_unique<TDirectoryRead>(*Tree_, this);
    // Its folders may be listed again alone, by the live outline.
    Read_->KeepLinkedFiles(true);
    // The window's own threads and its X connection need descriptors while
    // the read runs.
    Read_->SetDescriptorReserve(kWindowDescriptorReserve);
    SetGridOptions(0);
    Options_ = ooDrawFocusRect;
    Tree_->ItemSeparator = std::string(1, '\\');
    OutlineStyle_ = osTreePictureText;
    UserGlyphs_ = 0;
    GlyphsToClear_ = 0;
    for (int slot = 0; slot < GlyphSlotCount; ++slot) {
        Glyphs_[slot].LoadFromResourceName(SlotResourceNames[slot]);
    }
    BarScale_ = 1;
    const struct {
        int Slot;
        const char* Name;
    } folders[] = {{glLeaf, "RootlineLeaf"}, {glClosed, "RootlinePlus"}, {glOpen, "RootlineMinus"}};
    for (const auto& folder : folders) {
        TBitmap picture;
        picture.LoadFromResourceName(folder.Name);
        SetGlyph(folder.Slot, &picture);
    }
    GlyphHeight_ = Glyphs_[glOpen].Height();
    SetSizeMode(smFileSize);
}

// The tree goes before the grid base, and it tells the view nothing on its way out.
TRootline::~TRootline() = default;

void TRootline::SetBarColor(TColor value) {
    if (value != BarColor_) {
        BarColor_ = value;
        Invalidate();
    }
}

void TRootline::SetBarTextColor(TColor value) {
    if (value != BarTextColor_) {
        BarTextColor_ = value;
        Invalidate();
    }
}

void TRootline::SetOutlineStyle(TOutlineStyle value) {
    if (value != OutlineStyle_) {
        OutlineStyle_ = value;
        MeasureWidestRow();
        Invalidate();
    }
}

void TRootline::SetOptions(TOutlineOptions value) {
    if (value != Options_) {
        Options_ = value;
        Invalidate();
    }
}

void TRootline::SetSizeMode(TSizeMode mode) {
    if (mode == SizeMode_) {
        return;
    }
    SizeMode_ = mode;
    // Labels follow at their next paint: each carries the mode it was built for.
    if (RootNode()->HasChildren()) {
        SetBarScaleFromTop();
        ComputeBarStretch();
        if (ChildOrder_ != TChildOrder::Name) {
            ApplyChildOrder();
        }
        Invalidate();
    }
}

void TRootline::SetChildOrder(TChildOrder order) {
    if (order != ChildOrder_) {
        ChildOrder_ = order;
        ApplyChildOrder();
    }
}

void TRootline::HoldChildOrder(bool hold) {
    if (hold != ChildOrderHeld_) {
        ChildOrderHeld_ = hold;
        if (!hold) {
            ApplyChildOrder();
        }
    }
}

void TRootline::ApplyChildOrder() {
    if (!RootNode()->HasChildren() || ChildOrderHeld_) {
        return;
    }
    // With no row chosen yet, the current row's directory is the one that stays.
    if (!Tree_->Updating()) {
        SelectedItemIndex();
    }
    Tree_->OrderChildren(ChildOrder_, SizeMode_, ChangeKey);
}

void TRootline::ChangesFound() {
    ApplyChildOrder();
    if (!SyncRowCount()) {
        Invalidate();
    }
    MeasureWidestRow();
    AccessibleRowsExpandedOrCollapsed();
}

void TRootline::TreeRead() {
    ApplyChildOrder();
}

void TRootline::SetBarScaleFromTop() {
    SetBarScale(Tree_->TopNode()->TotalSize[SizeMode_]);
}

void TRootline::SetBarScale(std::int64_t scale) {
    BarScale_ = std::max<std::int64_t>(scale, 1);
}

void TRootline::RecordClientWidth() {
    BarAreaWidth_ = ClampPixels(ClientWidth());
}

// Only the top row and its children's rows count: the longest bar that shows
// right after a read or a zoom.
std::int64_t TRootline::LargestBarSize() const {
    const TOutlineNode* top = Tree_->TopNode();
    if (!top) {
        return 0;
    }
    std::int64_t largest = top->OwnSize(SizeMode_);
    for (std::int32_t i = 0; i < top->ChildCount(); ++i) {
        largest = std::max(largest, top->ChildAt(i)->TotalSize[SizeMode_]);
    }
    return largest;
}

void TRootline::ComputeBarStretch() {
    BarStretch_ = BarStretchFor(LargestBarSize(), BarScale_, BarAreaWidth_);
}

bool TRootline::SyncRowCount() {
    // The tree calls this while it is being made, before the view holds it.
    if (!Tree_ || Tree_->Updating()) {
        return true;
    }
    const std::int32_t before = RowCount();
    {
        const TFlagScope setting(SettingRowCount_);
        SetRowCount(RootNode()->VisibleBelow());
    }
    const bool changed = RowCount() != before;
    if (SelectedNode() != RootNode()) {
        SelectNode(SelectedNode());
    }
    return changed;
}

void TRootline::MeasureWidestRow() {
    if (!Tree_ || (ScrollBars() != ssHorizontal && ScrollBars() != ssBoth)) {
        return;
    }
    if (Tree_->UpdateDepth() > 0 || Tree_->RemovingRoot()) {
        return;
    }
    SetDisplayWidth(WidestRowBelow(*RootNode()));
}

// The node's row and the rows of everything visible below it.
int TRootline::WidestRowBelow(TOutlineNode& node) {
    int widest = RowDisplayWidth(node);
    if (node.Expanded()) {
        for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
            widest = std::max(widest, WidestRowBelow(*node.ChildAt(i)));
        }
    }
    return widest;
}

int TRootline::RowDisplayWidth(TOutlineNode& node) {
    Canvas().Font = Font();
    int text = Canvas().TextWidth(std::string(node.Text())) + 1;
    const std::string mark = RowMark(node);
    if (!mark.empty()) {
        text += Canvas().TextWidth(mark);
    }
    const int r = DefaultRowHeight();
    const int m = (r - FontHeight_) / 2;
    const int level = node.Level();
    const int root = (Options_ & ooDrawTreeRoot) ? r : 0;
    int indent = 0;
    switch (OutlineStyle_) {
    case osText:
        indent = (level - 1) * r;
        break;
    case osPlusMinusText:
    case osPictureText:
        indent = level * r;
        break;
    case osPlusMinusPictureText:
        indent = (level + 1) * r;
        break;
    case osTreeText:
        indent = (level - 1) * r - m + root;
        break;
    case osTreePictureText:
        indent = level * r - m + root;
        break;
    }
    return std::clamp(text + indent, 0, 0xFFFF);
}

void TRootline::SetDisplayWidth(int width) {
    const TFlagScope setting(SettingWidth_);
    if (width != DefaultColWidth()) {
        SetDefaultColWidth(width);
    }
}

void TRootline::SetRowHeight(int height) {
    SetDefaultRowHeight(height);
    Invalidate();
}

const TBitmap& TRootline::GetGlyph(int slot) {
    // A slot read while the layout is read counts as one the user set.
    if (Loading()) {
        UserGlyphs_ |= SlotBit(slot);
    }
    return Glyphs_.at(static_cast<std::size_t>(slot));
}

void TRootline::SetGlyph(int slot, const TBitmap* picture) {
    TBitmap& glyph = Glyphs_.at(static_cast<std::size_t>(slot));
    UserGlyphs_ |= SlotBit(slot);
    glyph = picture ? *picture : TBitmap();
    Invalidate();
}

void TRootline::FinishLoading() {
    TOutlineNode* root = RootNode();
    root->AdjustVisibleBelow(root->ChildCount() - root->VisibleBelow());
    SetRow(0);
    ResetSelection();
    if (!SyncRowCount()) {
        Invalidate();
    }
    if (root->HasChildren()) {
        Tree_->RenumberTo(root->ChildAt(0));
        Tree_->SetSelectedNode(root->ChildAt(0));
    }
    for (int slot = 0; slot < GlyphSlotCount; ++slot) {
        if ((GlyphsToClear_ & SlotBit(slot)) && !(UserGlyphs_ & SlotBit(slot))) {
            SetGlyph(slot, nullptr);
        }
    }
    GlyphsToClear_ = 0;
    MeasureWidestRow();

    Canvas().Font = Font();
    const TTextMetrics metrics = Canvas().TextMetrics();
    FontHeight_ = metrics.Height - metrics.InternalLeading;
    FontLeading_ = metrics.InternalLeading + metrics.ExternalLeading;
    const int tallest = std::max(FontHeight_, GlyphHeight_);
    SetRowHeight(static_cast<int>(RoundHalfEven(tallest * 120.0L / 100)));
    SizeTabStop_ = Canvas().TextWidth("wwwwwwww");
    RecordClientWidth();
}

void TRootline::NotifyExpanded(std::int32_t index) {
    AccessibleRowsExpandedOrCollapsed();
    if (OnExpand) {
        OnExpand(*this, index);
    }
}

void TRootline::NotifyCollapsed(std::int32_t index) {
    AccessibleRowsExpandedOrCollapsed();
    if (OnCollapse) {
        OnCollapse(*this, index);
    }
}

void TRootline::HandleSize() {
    TCustGrid::HandleSize();
    // A change the view made itself: a new column width or row count can
    // bring or take a scroll bar, which resizes the client area.
    if (!Tree_ || SettingWidth_ || SettingRowCount_) {
        return;
    }
    if (ScrollBars() == ssNone || ScrollBars() == ssVertical) {
        SetDefaultColWidth(ClientWidth());
    } else {
        MeasureWidestRow();
    }
}

void TRootline::HandleFontChange() {
    TCustGrid::HandleFontChange();
    MeasureWidestRow();
}

// The read.

std::int16_t TRootline::ReadDirectories(const std::string& rootPath, TReadPlace place) {
    return Read_->ReadDirectories(rootPath, place);
}

std::int16_t TRootline::ReadSubtree(TOutlineNode& node, const std::string& readTopPath) {
    const std::int16_t result = Read_->ReadSubtree(node, readTopPath);
    if (result == 0) {
        SubtreeChanged(node, true);
    }
    return result;
}

std::int16_t TRootline::ReadSubtree(TOutlineNode& node, TListingSource& source) {
    const std::int16_t result = Read_->ReadSubtreeListings(node, source);
    if (result == 0) {
        SubtreeChanged(node, true);
    }
    return result;
}

void TRootline::RemoveSubtree(TOutlineNode& node) {
    TOutlineNode* parent = Tree_->RealParent(&node);
    Read_->RemoveSubtree(node);
    if (parent) {
        SubtreeChanged(*parent, false);
    } else {
        TotalsChanged();
    }
}

std::int16_t TRootline::RelistDirectory(TOutlineNode& node, const std::string& readTopPath,
                                        std::vector<std::string>& subdirectories) {
    const std::int16_t result = Read_->RelistDirectory(node, readTopPath, subdirectories);
    if (result == 0) {
        SubtreeChanged(node, false);
    }
    return result;
}

TOutlineNode* TRootline::AddSubdirectory(TOutlineNode& parent, const std::string& name) {
    return Tree_->InsertChildInOrder(&parent, name);
}

void TRootline::SubtreeChanged(TOutlineNode& node, bool below) {
    if (OnSubtreeChanged) {
        OnSubtreeChanged(node, below);
    }
    TotalsChanged();
}

void TRootline::TotalsChanged() {
    ApplyChildOrder();
    SetBarScaleFromTop();
    ComputeBarStretch();
    Invalidate();
}

void TRootline::PumpMessages(const TReadProgress& progress) {
    if (OnReadProgress) {
        OnReadProgress(progress);
    }
    RunMessagePump();
}

void TRootline::TreeCleared() {
    Invalidate();
    Update();
}

void TRootline::LayOutBars() {
    RecordClientWidth();
    SetDisplayWidth(BarAreaWidth_);
    ComputeBarStretch();
}

void TRootline::PathChanged(const std::string& path) {
    if (OnPathChange) {
        OnPathChange(*this, path);
    }
}

// The tree's side.

void TRootline::Repaint() {
    if (!Tree_->Updating()) {
        Invalidate();
    }
}

void TRootline::RepaintRow(std::int32_t row) {
    if (row >= 0 && row < RowCount()) {
        InvalidateCell(0, row);
    }
}

void TRootline::SelectFromCurrentRow() {
    if (RootNode()->HasChildren()) {
        Tree_->SetSelectedNode(CurrentRowNode());
    }
}

void TRootline::ShowError(const std::exception& error) {
    ShowException(error);
}
