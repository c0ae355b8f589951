// Row painting: the bar, the two-coloured texts, the glyph, the tree lines
// and the focus rectangle of one row.
#include "tree/SizeText.h"
#include "tree/view/Rootline.h"
#include "tree/view/RootlineLayout.h"
#include "tree/view/RowChange.h"

#include <algorithm>

// What the steps of one row share.
struct TRootline::TRowPaint {
    TOutlineNode& Node;
    int Level;
    // Margin between the cell's top and the text's character height.
    int TextMargin;
    std::int16_t BarRight;
};

namespace {

// Deep orange, a colour of its own beside the palettes' bar colours.
constexpr TColor kChangeBarColor = 0x0040D0;

bool IsLastChild(const TOutlineNode& node) {
    const TOutlineNode* parent = node.Parent();
    return parent->ChildAt(parent->ChildCount() - 1) == &node;
}

} // namespace

void TRootline::DrawCell(std::int32_t, std::int32_t row, const TRect& rect, TGridDrawState) {
    // A running read is changing the tree under the rows.
    if (Reading()) {
        return;
    }
    TCanvas& canvas = Canvas();
    const TBrush brush = canvas.Brush;
    canvas.Brush = {Color(), bsSolid};
    // A removal that moves the current row paints it before the rows are
    // counted again: the rows after the last are no longer there.
    if (!RootNode()->HasChildren() || row >= RootNode()->VisibleBelow()) {
        canvas.FillRect(rect);
        canvas.Brush = brush;
        return;
    }
    TOutlineNode& node = *RootNode()->VisibleNode(row + 1);
    RefreshLabel(node, SizeMode_);
    canvas.Font = Font();
    canvas.FillRect(rect);
    canvas.Brush = brush;

    const int textWidth = LabelExtent(std::string(node.Text()), RowMark(node)) + 1;
    const TRowPaint paint{node, node.Level(), (rect.Height() - FontHeight_) / 2,
                          DrawBar(rect, node)};
    const int rh = DefaultRowHeight();
    int textLeft = rect.Left + paint.Level * rh;
    if (OutlineStyle_ == osTreePictureText) {
        DrawTreeLines(rect, node);
        if (Options_ & ooDrawTreeRoot) {
            textLeft += rh;
        }
    }
    TRect text{textLeft, rect.Top, textLeft + textWidth, rect.Bottom};
    DrawRowTexts(text, paint);
    text.Left -= rh;
    const int glyph = !node.HasChildren() ? glLeaf : node.Expanded() ? glOpen : glClosed;
    DrawGlyph(text, Glyphs_[glyph], paint.BarRight);
    if (row == Row()) {
        DrawFocus(rect, text, paint);
    }
}

std::int64_t TRootline::ShownSize(const TOutlineNode& node, TSizeMode mode) {
    // An expanded directory's subdirectories have rows of their own.
    return node.Expanded() ? node.OwnSize(mode) : node.TotalSize[mode];
}

void TRootline::RefreshLabel(TOutlineNode& node, TSizeMode mode) {
    const auto key = static_cast<std::int8_t>((node.Expanded() ? 1 : 0) + 2 * mode);
    if (key != node.TextKey) {
        node.TextKey = key;
        // A gone folder has no size now: its row tells the size it had.
        const std::int64_t size =
            node.Gone() && RowChange ? RowChange(node).OldSize : ShownSize(node, mode);
        node.ReplaceText(NodeLabelText(std::string(node.Name()), size));
    }
}

std::string TRootline::RowMark(const TOutlineNode& node) const {
    std::string mark = node.Unreadable ? UnreadableMark : "";
    if (RecentlyChanged && RecentlyChanged(node)) {
        mark += ChangedMark;
    }
    if (RowChange) {
        mark += ChangeMark(RowChange(node));
    }
    return mark;
}

int TRootline::LabelExtent(const std::string& text, const std::string& mark) {
    const TLabelParts parts = SplitLabel(text);
    Canvas().Font = Font();
    int width = Canvas().TextWidth(DisplayName(parts.Name));
    if (parts.HasSizeText) {
        width = NextTabStop(width, SizeTabStop_) + Canvas().TextWidth(parts.SizeText);
    }
    if (!mark.empty()) {
        width += Canvas().TextWidth(mark);
    }
    return ClampPixels(width);
}

std::int16_t TRootline::DrawBar(TRect bar, TOutlineNode& node) {
    const int h = std::max(GlyphHeight_, FontHeight_);
    bar.Top += (bar.Height() - h) / 2;
    bar.Bottom = bar.Top + h;
    // Every bar starts at the client's left edge, under the indentation.
    bar.Left = 0;
    bar.Right = BarLength(ShownSize(node, SizeMode_), BarScale_, BarAreaWidth_, BarStretch_);
    TCanvas& canvas = Canvas();
    const TPen pen = canvas.Pen;
    const TBrush brush = canvas.Brush;
    canvas.Pen.Color = BarColor_;
    canvas.Brush = {BarColor_, bsSolid};
    canvas.Rectangle(bar);
    canvas.Pen = pen;
    canvas.Brush = brush;
    if (RowChange) {
        DrawChangeBar(bar, RowChange(node));
    }
    return static_cast<std::int16_t>(bar.Right);
}

// Along the bottom of the size bar, on a line of the window's colour so that
// it reads on any bar colour: growth solid, shrinking in dashes, which tell
// the two apart in greys as well.
void TRootline::DrawChangeBar(const TRect& bar, const TRowChange& change) {
    const int length =
        ChangeBarLength(change.Change, ChangeScale ? ChangeScale() : 1, BarAreaWidth_);
    if (length <= 0) {
        return;
    }
    const int height = std::max(2, bar.Height() / 4);
    TCanvas& canvas = Canvas();
    const TBrush brush = canvas.Brush;
    canvas.Brush = {Color(), bsSolid};
    canvas.FillRect({0, bar.Bottom - height - 1, length + 1, bar.Bottom});
    canvas.Brush = {ChangeBarColor(), bsSolid};
    const int top = bar.Bottom - height;
    if (change.Change > 0) {
        canvas.FillRect({0, top, length, bar.Bottom});
    } else {
        const int dash = 2 * height;
        for (int x = 0; x < length; x += dash + height) {
            canvas.FillRect({x, top, std::min(x + dash, length), bar.Bottom});
        }
    }
    canvas.Brush = brush;
}

TColor TRootline::ChangeBarColor() const {
    return ReadableOn(kChangeBarColor, Color());
}

// The part of the texts over the bar is drawn in the bar's text colour, the
// rest in the window's, split exactly at the bar's right edge.
void TRootline::DrawRowTexts(TRect text, const TRowPaint& row) {
    const TLabelParts parts = SplitLabel(std::string(row.Node.Text()));
    const std::string name = DisplayName(parts.Name);
    const int x = text.Left;
    const int y = text.Top + (text.Height() - FontHeight_) / 2 - FontLeading_;
    TCanvas& canvas = Canvas();
    // The mark follows whatever ends last, the name or the size text.
    const std::string mark = RowMark(row.Node);
    const int markX = !mark.empty() ? x + std::max(canvas.TextWidth(name),
                                                   SizeTabStop_ + canvas.TextWidth(parts.SizeText))
                                    : 0;
    const TColor fontColor = canvas.FontColor;
    const TBrushStyle brushStyle = canvas.Brush.Style;
    canvas.Brush.Style = bsClear;
    auto draw = [&](const TRect& clip) {
        canvas.TextRect(clip, x, y, name);
        canvas.TextRect(clip, x + SizeTabStop_, y, parts.SizeText);
        if (!mark.empty()) {
            canvas.TextRect(clip, markX, y, mark);
        }
    };
    if (row.BarRight < text.Left) {
        draw(text);
    } else {
        const int oldRight = text.Right;
        text.Right = row.BarRight;
        canvas.FontColor = BarTextColor_;
        draw(text);
        if (oldRight > row.BarRight) {
            text.Left = row.BarRight;
            text.Right = oldRight;
            canvas.FontColor = fontColor;
            draw(text);
        }
    }
    canvas.FontColor = fontColor;
    canvas.Brush.Style = brushStyle;
}

// The glyph's transparent pixels show the bar's colour where the glyph lies
// on the bar and the window's colour elsewhere.
void TRootline::DrawGlyph(const TRect& cell, const TBitmap& picture, int barRight) {
    if (picture.Empty()) {
        return;
    }
    const int w = picture.Width();
    const int h = picture.Height();
    const int m = (cell.Height() - GlyphHeight_) / 2;
    TRect dest{cell.Left + m, cell.Top + m, cell.Left + m + w, cell.Top + m + h};
    TCanvas& canvas = Canvas();
    const TColor brushColor = canvas.Brush.Color;
    const TColor transparent = picture.TransparentColor();
    if (barRight < dest.Left) {
        canvas.Brush.Color = Color();
        canvas.BrushCopy(dest, picture, {0, 0, w, h}, transparent);
    } else {
        int onBar = barRight - dest.Left;
        TRect rest = dest;
        if (w < onBar) {
            onBar = w;
        } else {
            dest.Right = barRight;
        }
        canvas.Brush.Color = BarColor_;
        canvas.BrushCopy(dest, picture, {0, 0, onBar, h}, transparent);
        if (w > onBar) {
            canvas.Brush.Color = Color();
            rest.Left = barRight;
            canvas.BrushCopy(rest, picture, {onBar, 0, w, h}, transparent);
        }
    }
    canvas.Brush.Color = brushColor;
}

// Column k of the lines is RH wide from the cell's left, its line at its
// centre. Without ooDrawTreeRoot a node's connector runs in its parent's
// glyph column and the top node has none; with it every line moves one
// column to the right.
void TRootline::DrawTreeLines(const TRect& cell, TOutlineNode& node) {
    const int rh = DefaultRowHeight();
    const int half = rh / 2;
    const bool drawRoot = Options_ & ooDrawTreeRoot;
    int level = node.Level();
    int k = level - 3 + (drawRoot ? 1 : 0);
    int yEnd = cell.Bottom;
    TCanvas& canvas = Canvas();
    const TPen pen = canvas.Pen;
    canvas.Pen = {clBlack, 1, psSolid, pmCopy};
    // Ancestors with later siblings carry their own connectors through the row.
    for (const TOutlineNode* p = node.Parent(); p->Parent() && (drawRoot || p->Parent()->Parent());
         p = p->Parent(), --k) {
        if (!IsLastChild(*p)) {
            const int x = cell.Left + k * rh + half;
            canvas.MoveTo(x, cell.Top);
            canvas.LineTo(x, cell.Bottom);
        }
    }
    if (IsLastChild(node)) {
        yEnd = cell.Top + half;
    }
    if (drawRoot || level > 1) {
        if (!drawRoot) {
            --level;
        }
        const int x0 = cell.Left + (level - 1) * rh + half;
        canvas.MoveTo(x0, cell.Top);
        canvas.LineTo(x0, yEnd);
        canvas.MoveTo(x0, cell.Top + half);
        canvas.LineTo(x0 + FontHeight_ / 2, cell.Top + half);
    }
    canvas.Pen = pen;
}

void TRootline::DrawFocus(const TRect& cell, TRect text, const TRowPaint& row) {
    if (row.Node.Text().empty()) {
        return;
    }
    text.Left = cell.Left + (row.Level - 1) * DefaultRowHeight();
    if (OutlineStyle_ == osTreeText || OutlineStyle_ == osTreePictureText) {
        text.Left -= row.TextMargin;
        if (Options_ & ooDrawTreeRoot) {
            text.Left += DefaultRowHeight();
        }
    }
    if (Focused() && (Options_ & ooDrawFocusRect)) {
        Canvas().DrawFocusRect(text);
    }
}
