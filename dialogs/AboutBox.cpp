#include "dialogs/AboutBox.h"

#include "dialogs/ScreenCentre.h"
#include "platform/Pictures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QFont PixelFont(const char* family, int pixels, bool bold = false) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QPoint at,
                 const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(282, 149);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Box | QFrame::Sunken); // lowered outside, raised inside
    panel->setGeometry(7, 6, 268, 108);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(Picture(AboutPictureName));
    icon->move(20, 16);
    icon->adjustSize();

    const QColor navy(0x00, 0x00, 0x80);
    AddLabel(panel, "ProductName", QStringLiteral("Rootline"), {90, 9},
             PixelFont("Times New Roman", 27, true), navy);
    AddLabel(panel, "Version", QStringLiteral("Version 1.0"), {94, 42}, PixelFont("Arial", 13),
             Qt::black);

    auto* line = new QFrame(panel);
    line->setObjectName(QStringLiteral("Shape1"));
    line->setGeometry(95, 68, 147, 1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, Qt::black);
    line->setPalette(linePalette);

    const QFont notice = PixelFont("MS Sans Serif", 11);
    AddLabel(panel, "Label1", QStringLiteral("Shows where the space"), {95, 72}, notice, Qt::black);
    AddLabel(panel, "Label2", QStringLiteral("on your drives goes."), {96, 88}, notice, Qt::black);

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setFont(PixelFont("MS Sans Serif", 11, true));
    OKButton->setGeometry(104, 119, 77, 28);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    OKButton->setFocus();
}
