#include "controls/ColorPalette.h"

const std::array<TColor, 16> PaletteColors = {
    clBlack,  clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clGray,
    clSilver, clRed,    clYellow, clLime,  clBlue, clFuchsia, clAqua, clWhite,
};

namespace {
constexpr int kFuchsiaIndex = 13;
}

TColorPlt::TColorPlt(QWidget* owner) : TCustomControl(owner) {
    RecreateWnd(); // without the base's border
    setFocusPolicy(Qt::NoFocus);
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
