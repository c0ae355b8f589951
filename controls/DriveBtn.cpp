#include "controls/DriveBtn.h"

#include "platform/Pictures.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kWidth = 43;
constexpr int kHeight = 21;
constexpr QPoint kLetterAt{29, 1};
constexpr QPoint kPictureAt{3, 3};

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
    resize(kWidth, kHeight);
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
}

void TDriveButton::SetBorder(bool value) {
    if (value == BorderMark)
        return;
    BorderMark = value;
    update();
}

void TDriveButton::SetMountPoint(const QString& mountPoint) {
    setToolTip(mountPoint);
}

void TDriveButton::SetPressed(bool value) {
    if (value == PressedMark)
        return;
    PressedMark = value;
    update();
}

void TDriveButton::Paint(QPainter& painter) {
    painter.fillRect(rect(), palette().color(QPalette::Button));

    painter.setFont(LetterFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const int baseline = kLetterAt.y() + painter.fontMetrics().ascent();
    painter.drawText(QPoint(kLetterAt.x(), baseline), QString(QChar(Letter)));

    painter.drawImage(kPictureAt, Image);

    if (BorderMark || PressedMark) {
        // The outline of the client area, one pixel wide along its edges; filled
        // rather than stroked so that it stays whole on a scaled screen.
        const int w = width(), h = height();
        for (const QRect& edge :
             {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
            painter.fillRect(edge, Qt::black);
    }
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

void TDriveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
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
    if (click && OnClick)
        OnClick(*this);
}
