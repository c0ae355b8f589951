#include "controls/ColorPalette.h"

#include <QKeyEvent>
#include <QTimer>

const std::array<TColor, 16> PaletteColors = {
    clBlack,  clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clGray,
    clSilver, clRed,    clYellow, clLime,  clBlue, clFuchsia, clAqua, clWhite,
};

const std::array<const char*, 16> PaletteColorNames = {
    "Black",  "Maroon", "Green",  "Olive", "Navy", "Purple",  "Teal", "Gray",
    "Silver", "Red",    "Yellow", "Lime",  "Blue", "Fuchsia", "Aqua", "White",
};

namespace {
constexpr int kFuchsiaIndex = 13;
}

TColorPlt::TColorPlt(QWidget* owner) : TCustomControl(owner) {
    InstallPaletteAccessibility();
    RecreateWnd(); // without the base's border
    setFocusPolicy(Qt::TabFocus);
    Rows_ = 2;
    ColorBoxSize_ = 15;
    UpdateSize();
    SelectedIndex_ = kFuchsiaIndex;
    SelectedColor_ = PaletteColors[kFuchsiaIndex];
}

void TColorPlt::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Border = false;
}

void TColorPlt::UpdateSize() {
    Columns_ = static_cast<std::int16_t>(16 / Rows_);
    resize((ColorBoxSize_ - 1) * Columns_ + 3, (ColorBoxSize_ - 1) * Rows_ + 3);
    Invalidate();
}

void TColorPlt::SetRows(std::int16_t value) {
    if (value != Rows_ && (value == 1 || value == 2 || value == 4)) {
        Rows_ = value;
        UpdateSize();
    }
}

void TColorPlt::SetColorBoxSize(std::int16_t value) {
    if (value != ColorBoxSize_) {
        ColorBoxSize_ = value;
        UpdateSize();
    }
}

void TColorPlt::SetSelectedColor(TColor value) {
    if (value == SelectedColor_) {
        return;
    }
    for (std::size_t i = 0; i < PaletteColors.size(); ++i) {
        if (PaletteColors[i] == value) {
            SelectedIndex_ = static_cast<std::int16_t>(i);
            SelectedColor_ = value;
            break;
        }
    }
    if (OnColorChange) {
        OnColorChange(*this, value);
    }
    Invalidate();
    AnnounceSelection();
}

TRect TColorPlt::BoxRect(int index) const {
    const int step = ColorBoxSize_ - 1;
    const int left = 1 + (index % Columns_) * step;
    const int top = 1 + (index / Columns_) * step;
    return {left, top, left + ColorBoxSize_, top + ColorBoxSize_};
}

void TColorPlt::Paint() {
    TCanvas& canvas = Canvas();
    canvas.Pen.Color = clBtnFace;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(ClientRect());

    canvas.Pen.Color = clBlack;
    canvas.Brush.Style = bsSolid;
    for (int i = 0; i < Rows_ * Columns_; ++i) {
        canvas.Brush.Color = PaletteColors[static_cast<std::size_t>(i)];
        canvas.Rectangle(BoxRect(i));
    }

    const TRect box = BoxRect(SelectedIndex_);
    canvas.Brush.Style = bsClear;
    canvas.Rectangle({box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1});
    canvas.Pen.Color = clWhite;
    canvas.Rectangle(box);

    if (Focused()) {
        canvas.DrawFocusRect({box.Left + 2, box.Top + 2, box.Right - 2, box.Bottom - 2});
    }

    canvas.Brush.Style = bsSolid;
    canvas.Pen.Color = clBlack;
}

void TColorPlt::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Presses on the outer frame or beyond the last box are no presses at all.
    const int step = ColorBoxSize_ - 1;
    if (x < 1 || y < 1 || x > step * Columns_ || y > step * Rows_) {
        return;
    }
    // A press on a shared outline picks the box to its right or below it.
    const int index = ((y - 1) / step) * Columns_ + (x - 1) / step;
    if (index <= 15) {
        SetSelectedColor(PaletteColors[static_cast<std::size_t>(index)]);
    }
    TCustomControl::HandleMouseDown(button, shift, x, y);
}

int TColorPlt::BoxForKey(int key) const {
    const int at = SelectedIndex_;
    switch (key) {
    case Qt::Key_Left:
        return at % Columns_ > 0 ? at - 1 : at;
    case Qt::Key_Right:
        return at % Columns_ < Columns_ - 1 ? at + 1 : at;
    case Qt::Key_Up:
        return at >= Columns_ ? at - Columns_ : at;
    case Qt::Key_Down:
        return at + Columns_ < Rows_ * Columns_ ? at + Columns_ : at;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return Rows_ * Columns_ - 1;
    default:
        return -1;
    }
}

// Other keys go on to the dialog: Enter presses its default button, Esc
// cancels it.
void TColorPlt::keyPressEvent(QKeyEvent* event) {
    const int box = event->modifiers() == Qt::NoModifier ? BoxForKey(event->key()) : -1;
    if (box < 0) {
        event->ignore();
        return;
    }
    SetSelectedColor(PaletteColors[static_cast<std::size_t>(box)]);
}

void TColorPlt::HandleSetFocus(QWidget* lost) {
    TCustomControl::HandleSetFocus(lost);
    Invalidate();
    // Qt tells of the palette's focus after this; the box's goes after it.
    QTimer::singleShot(0, this, [this] { AnnounceSelection(); });
}

void TColorPlt::HandleKillFocus(QWidget* gained) {
    TCustomControl::HandleKillFocus(gained);
    Invalidate();
}
