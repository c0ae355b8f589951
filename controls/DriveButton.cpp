#include "controls/DriveButton.h"

#include "platform/Pictures.h"
#include "platform/ui/Application.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <string>

namespace {

constexpr int kWidth = 43;
constexpr int kHeight = 21;
constexpr TPoint kLetterAt{29, 1};
constexpr TPoint kPictureAt{3, 3};

// "Arial" at 10 points on a 96 dpi screen; fontconfig finds its metric twin.
QFont LetterFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

const char* DrivePictureName(TDriveTypes type) {
    switch (type) {
    case dbFloppy:
        return "FloppyDriveButton";
    case dbNetwork:
        return "NetworkDriveButton";
    case dbFixed:
        break;
    }
    return "FixedDriveButton";
}

TDriveButton::TDriveButton(QWidget* owner)
    : QWidget(owner), Image(PictureImage(DrivePictureName(dbFixed))) {
    InstallDriveButtonAccessibility();
    resize(kWidth, kHeight);
    // Tab reaches it; a click leaves the focus where it was, in the view.
    setFocusPolicy(Qt::TabFocus);
}

void TDriveButton::SetDriveType(TDriveTypes value) {
    if (value == Type)
        return;
    Type = value;
    Image = PictureImage(DrivePictureName(value));
    update();
}

void TDriveButton::SetDriveLetter(char value) {
    const char letter = LowerCase(value);
    if (letter == Letter)
        return;
    Letter = letter;
    update();
    AnnounceName();
}

void TDriveButton::SetBorder(bool value) {
    if (value == BorderMark)
        return;
    BorderMark = value;
    update();
    AnnounceChecked();
}

void TDriveButton::SetMountPoint(const QString& mountPoint) {
    setToolTip(mountPoint);
    Mount = mountPoint;
    AnnounceName();
}

void TDriveButton::SetPressed(bool value) {
    if (value == PressedMark)
        return;
    PressedMark = value;
    update();
}

void TDriveButton::Paint(TCanvas& canvas, QPainter& painter) {
    const TRect client{0, 0, width(), height()};
    canvas.Brush = {clBtnFace, bsSolid};
    canvas.FillRect(client);

    canvas.Font = LetterFont();
    canvas.FontColor = clWindowText;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(kLetterAt.X, kLetterAt.Y, std::string(1, Letter));

    // Drawn as it is: its see-through pixels show the face.
    painter.drawImage(QPoint(kPictureAt.X, kPictureAt.Y), Image);

    if (BorderMark || PressedMark) {
        canvas.Pen = {clBlack, 1, psSolid, pmCopy};
        canvas.Rectangle(client);
    }
    // The keyboard's place, inside the frame.
    if (hasFocus())
        canvas.DrawFocusRect({2, 2, client.Right - 2, client.Bottom - 2});
}

void TDriveButton::MouseDown(Qt::MouseButton, QPoint) {
    SetPressed(true);
}

void TDriveButton::MouseMove(Qt::MouseButtons held, QPoint at) {
    SetPressed(held.testFlag(Qt::LeftButton) && rect().contains(at));
}

void TDriveButton::MouseUp(Qt::MouseButton, QPoint) {
    SetPressed(false);
}

void TDriveButton::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    TCanvas canvas;
    canvas.Begin(&painter, event->region());
    Paint(canvas, painter);
    canvas.End();
}

void TDriveButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        ClickArmed = true;
    MouseDown(event->button(), event->position().toPoint());
}

// The second press of a double click gives the press feedback, but its release
// is no second click: a double click reads the drive once.
void TDriveButton::mouseDoubleClickEvent(QMouseEvent* event) {
    MouseDown(event->button(), event->position().toPoint());
}

void TDriveButton::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(event->buttons(), event->position().toPoint());
}

void TDriveButton::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool click = event->button() == Qt::LeftButton && ClickArmed && rect().contains(at);
    if (event->button() == Qt::LeftButton)
        ClickArmed = false;
    MouseUp(event->button(), at);
    // What the click starts (a whole read) may fail; the failure is shown
    // here and does not unwind through Qt.
    if (click)
        Click();
}

void TDriveButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            Click();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

void TDriveButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TDriveButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TDriveButton::Click() {
    if (OnClick)
        CallGuarded(
            [&] {
                OnClick(*this);
                return true;
            },
            false);
}
