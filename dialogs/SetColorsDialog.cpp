#include "dialogs/SetColorsDialog.h"

#include "controls/ColorPalette.h"
#include "platform/HelpViewer.h"
#include "platform/ui/Application.h"
#include "platform/ui/FramePlace.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr QPoint kDesignedPlace{358, 120};

} // namespace

TSetColorDlg::TSetColorDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      HelpContext(kMainHelpContext) {
    setObjectName(QStringLiteral("SetColorDlg"));
    setWindowTitle(QStringLiteral("Set Colors"));
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(335, 188);
    move(kDesignedPlace);
    SetHelpContext(this, HelpContext);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(10, 9, 315, 121);

    AddPalette(vcBar, "BarPalette", "Label1", {30, 23}, {94, 23});
    AddPalette(vcBarText, "BarTextPalette", "Label3", {36, 47}, {94, 47});
    AddPalette(vcWindow, "WindowPalette", "Label2", {36, 71}, {94, 71});
    AddPalette(vcText, "TextPalette", "Label4", {57, 95}, {94, 95});

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkBtn"));
    OkButton->setGeometry(67, 142, 89, 33);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this,
            [this] { ButtonClicked(mrOk, &TSetColorDlg::OkBtnClick); });

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelBtn"));
    CancelButton->setGeometry(184, 142, 89, 33);
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { ButtonClicked(mrCancel, &TSetColorDlg::CancelBtnClick); });
}

TSetColorDlg::~TSetColorDlg() = default;

void TSetColorDlg::AddPalette(TViewColor which, const char* name, const char* label, QPoint labelAt,
                              QPoint paletteAt) {
    static const char* const kCaptions[] = {"Window", "Bar color", "Text", "Bar text"};
    auto* caption = new QLabel(QString::fromLatin1(kCaptions[which]), this);
    caption->setObjectName(QString::fromLatin1(label));
    caption->move(labelAt);
    caption->adjustSize();

    auto* palette = new TColorPlt(this);
    palette->setObjectName(QString::fromLatin1(name));
    // A screen reader names the palette by its label.
    palette->setAccessibleName(caption->text());
    palette->SetRows(1);
    palette->SetColorBoxSize(14);
    palette->move(paletteAt);
    palette->OnColorChange = [this](TColorPlt& sender, TColor color) {
        ColorChange(sender, color);
    };
    Palettes[which] = palette;
}

void TSetColorDlg::SetView(std::unique_ptr<TViewColors> view) {
    View = std::move(view);
}

void TSetColorDlg::FormShow() {
    if (!View) {
        return;
    }
    for (TViewColor which : kViewColors) {
        SavedColors[which] = View->Get(which);
        Palettes[which]->SetSelectedColor(SavedColors[which]);
    }
    FitOnScreen();
}

// A dialog that would reach past the screen's right edge moves left to meet
// it, also once the window manager has framed it. The first showing puts the
// frame at the designed place, later ones leave it where it was.
void TSetColorDlg::FitOnScreen() {
    const bool first = !ShownBefore;
    ShownBefore = true;
    PlaceFrame(*this, [first](const QRect& screen, const QRect& frame) {
        const QRect at = first ? QRect(kDesignedPlace, frame.size()) : frame;
        const int excess = at.x() + at.width() - screen.width();
        return excess > 0 ? at.translated(-excess, 0) : at;
    });
}

void TSetColorDlg::ColorChange(TColorPlt& sender, TColor color) {
    for (TViewColor which : kViewColors) {
        if (Palettes[which] == &sender && View) {
            View->Set(which, color);
        }
    }
}

void TSetColorDlg::CancelBtnClick() {
    if (!View) {
        return;
    }
    for (TViewColor which : kViewColors) {
        if (Palettes[which]->SelectedColor() != SavedColors[which]) {
            View->Set(which, SavedColors[which]);
        }
    }
}

void TSetColorDlg::OkBtnClick() {
    if (View) {
        SaveColorFile(*View);
    }
}

// The dialog closes with the button's result also when its handler fails.
void TSetColorDlg::ButtonClicked(int result, void (TSetColorDlg::*handler)()) {
    setResult(result);
    try {
        (this->*handler)();
    } catch (...) {
        ShowException(std::current_exception());
    }
    done(result);
}

void TSetColorDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // OK has the keyboard at every showing, as before the palettes took
        // Tab: the dialog opens looking as it always did.
        OkButton->setFocus();
        try {
            FormShow();
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
}

void TSetColorDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box: the colours picked so far stay, nothing is saved.
void TSetColorDlg::reject() {
    done(mrCancel);
}
