#pragma once

#include "platform/ui/Canvas.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QPaintEvent;

// The kind of a drive, which picks the drive button's picture.
enum TDriveTypes : std::uint8_t { dbFloppy = 0, dbFixed = 1, dbNetwork = 2 };

// The name of the picture that shows a drive of this kind.
const char* DrivePictureName(TDriveTypes type);

// Gives every drive button its accessible interface; the button's constructor calls it.
void InstallDriveButtonAccessibility();

// One drive of the drive bar: the picture of the drive's kind and its letter,
// acting as a button. A thin black frame shows while the button is pressed
// and while its drive is the one whose tree is shown (Border).
//
// To assistive technology it is a push button named "Drive c (/)" from its
// letter and mount point, checked while Border is set, with the Press action
// (DriveButtonAccessible.cpp).
class TDriveButton : public QWidget {
    Q_OBJECT

public:
    explicit TDriveButton(QWidget* owner = nullptr);

    TDriveTypes DriveType() const { return Type; }
    void SetDriveType(TDriveTypes value);

    // Always lower case.
    char DriveLetter() const { return Letter; }
    void SetDriveLetter(char value);

    bool Border() const { return BorderMark; }
    void SetBorder(bool value);

    bool Pressed() const { return PressedMark; }

    // The button's own copy of its kind's picture.
    const QImage& Picture() const { return Image; }

    // Shown as the button's tooltip, so that the letter can be told apart.
    void SetMountPoint(const QString& mountPoint);
    const QString& MountPoint() const { return Mount; }

    // "Drive c (/)"; "Drive c" while no mount point is known.
    QString AccessibleName() const;

    // What a click does: raises OnClick, its failure shown here.
    void Click();

    // Raised when a left press over the button is released over it, and by
    // Space or Enter while the button has the focus (Tab reaches it).
    std::function<void(TDriveButton& sender)> OnClick;

protected:
    // Draws on the canvas; the picture goes straight through the painter,
    // which keeps its see-through pixels.
    virtual void Paint(TCanvas& canvas, QPainter& painter);
    virtual void MouseDown(Qt::MouseButton button, QPoint at);
    virtual void MouseMove(Qt::MouseButtons held, QPoint at);
    virtual void MouseUp(Qt::MouseButton button, QPoint at);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetPressed(bool value);
    // Tells assistive technology of a new name or check mark.
    void AnnounceName();
    void AnnounceChecked();

    TDriveTypes Type = dbFixed;
    QImage Image;
    char Letter = 'c';
    QString Mount;
    bool BorderMark = false;
    bool PressedMark = false;
    bool ClickArmed = false; // a left press began over the button
};
