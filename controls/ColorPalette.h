#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/CustomControl.h"

#include <array>
#include <cstdint>
#include <functional>

// The sixteen basic colours the palette offers, in box order, and their names.
extern const std::array<TColor, 16> PaletteColors;
extern const std::array<const char*, 16> PaletteColorNames;

class TColorPlt;
// Gives every palette its accessible interface; the palette's constructor calls it.
void InstallPaletteAccessibility();

using TOnColorChangeEvent = std::function<void(TColorPlt& sender, TColor color)>;

// A grid of sixteen colour boxes to pick a colour from. Neighbouring boxes
// share their outline; the selected box is framed black outside and white on
// its own edge. A pick is reported through OnColorChange.
//
// Tab reaches it; the arrow keys, Home and End pick the box beside, the first
// or the last, as a click on it would, and a dotted frame inside the selected
// box shows the focus. To assistive technology it is a group of sixteen radio
// buttons named by their colours (ColorPaletteAccessible.cpp).
class QKeyEvent;

class TColorPlt : public TCustomControl {
public:
    explicit TColorPlt(QWidget* owner = nullptr);

    // 1, 2 or 4; any other value is ignored.
    std::int16_t Rows() const { return Rows_; }
    void SetRows(std::int16_t value);
    std::int16_t Columns() const { return Columns_; }

    // The outer size of one box, its outline included.
    std::int16_t ColorBoxSize() const { return ColorBoxSize_; }
    void SetColorBoxSize(std::int16_t value);

    TColor SelectedColor() const { return GetSelectedColor(); }
    TColor GetSelectedColor() const { return SelectedColor_; }
    // A colour that is not in the palette still becomes the reported colour,
    // but the box drawn as selected stays where it was.
    void SetSelectedColor(TColor value);
    std::int16_t SelectedIndex() const { return SelectedIndex_; }

    TOnColorChangeEvent OnColorChange;

    // Sizes the control to fit its boxes.
    void UpdateSize();

    // The box of a palette index, outline included.
    TRect BoxRect(int index) const;

    void Paint() override;
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void CreateParams(TCreateParams& params) override;
    void HandleSetFocus(QWidget* lost) override;
    void HandleKillFocus(QWidget* gained) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The box a key leads to from the selected one, or -1 for a key that is not the palette's.
    int BoxForKey(int key) const;
    // Tells assistive technology which box is selected now.
    void AnnounceSelection();

    std::int16_t Rows_ = 2;
    std::int16_t Columns_ = 8;
    std::int16_t ColorBoxSize_ = 15;
    TColor SelectedColor_ = clFuchsia;
    std::int16_t SelectedIndex_ = 13;
};
