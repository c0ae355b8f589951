#pragma once

#include "formats/ColorFile.h"

#include <QDialog>
#include <array>
#include <memory>

class QPushButton;
class TColorPlt;

// The Set Colors dialog: one palette for each of the view's four colours. A
// pick shows on the view at once; OK keeps the colours and writes the colour
// file, Cancel (or Esc) puts back the colours the dialog opened with, and the
// close box leaves the picked colours in force without saving them.
class TSetColorDlg : public QDialog {
    Q_OBJECT

public:
    explicit TSetColorDlg(QWidget* parent = nullptr);
    ~TSetColorDlg() override;

    // The view whose colours the dialog sets; it must outlive the dialog.
    void SetView(std::unique_ptr<TViewColors> view);

    // The help key shows this topic.
    const int HelpContext;

    // The palette of one of the view's colours.
    TColorPlt& Palette(TViewColor which) const { return *Palettes[which]; }
    QPushButton& OkBtn() const { return *OkButton; }
    QPushButton& CancelBtn() const { return *CancelButton; }

    void FormShow();
    void ColorChange(TColorPlt& sender, TColor color);
    void OkBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void AddPalette(TViewColor which, const char* name, const char* label, QPoint labelAt,
                    QPoint paletteAt);
    void ButtonClicked(int result, void (TSetColorDlg::*handler)());
    void FitOnScreen();

    std::unique_ptr<TViewColors> View;
    std::array<TColorPlt*, 4> Palettes{};
    std::array<TColor, 4> SavedColors{};
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    bool ShownBefore = false;
};
