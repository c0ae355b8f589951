#include "dialogs/ReadingDialog.h"

#include "dialogs/ScreenCentre.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr std::chrono::seconds kAnnounceInterval{3};

} // namespace

TBuildingDlg::TBuildingDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      AnnouncePace(kAnnounceInterval) {
    setWindowTitle(QStringLiteral("Rootline"));
    setFixedSize(229, 98);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 7, 203, 50);

    Label1 = new QLabel(QStringLiteral("Reading directories ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(50, 25);
    Label1->adjustSize();

    // Room for the progress line, inside the bevel under the first line.
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Smaller than the dialog's font, so that the counts of a huge drive fit.
    QFont lineFont = font;
    lineFont.setBold(false);
    lineFont.setPixelSize(9);
    Label2->setFont(lineFont);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setGeometry(10, 40, 199, 15);

    CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(77, 64, 77, 27);
    connect(CancelBtn, &QPushButton::clicked, this, &TBuildingDlg::CancelBtnClick);
}

void TBuildingDlg::SetProgressText(const QString& text, TProgressPace::TClock::time_point now) {
    // The line must not grow the dialog: a text too long for it ends in "…".
    Label2->setText(Label2->fontMetrics().elidedText(text, Qt::ElideRight, Label2->width()));
    if (text.isEmpty()) {
        AnnouncePace = TProgressPace(kAnnounceInterval);
    } else if (!AnnouncePace.Due(now)) {
        return;
    }
    Label2->setAccessibleName(text);
    CancelBtn->setAccessibleDescription(text);
}

void TBuildingDlg::CancelBtnClick() {
    if (OnCancel)
        OnCancel();
}

void TBuildingDlg::reject() {
    CancelBtn->click();
}

void TBuildingDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    CancelBtn->click();
}

void TBuildingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}
