#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The program's pictures, found by the names the program gives them
// ("RootlineLeaf", "FixedDriveButton", "ExitButtonGlyph").
//
// Every picture is compiled in at its own size and at twice that size. On a
// screen scaled by more than one the larger one is returned with a device pixel
// ratio of 2: it draws at the same logical size, but crisp. Width and height of
// a QImage count device pixels; deviceIndependentSize() is the logical size.
//
// The folder glyphs ("RootlineLeaf", "RootlinePlus", "RootlineMinus") are opaque
// on olive; their painter treats the colour of the bottom-left pixel as
// transparent. All other pictures are transparent (alpha 0) outside their
// drawing, the bottom-left pixel included.

// The picture at the device pixel ratio given; a null image for an unknown name.
QImage PictureImage(const QString& name, qreal devicePixelRatio);

// The picture for the application's screens (the highest ratio among them).
QImage PictureImage(const QString& name);
QPixmap Picture(const QString& name);

// Both sizes of a picture, for a tool button or a window.
QIcon PictureIcon(const QString& name);

// The program's icon at 32 and 64 pixels (and twice these).
QIcon ProgramIcon();

// The 50 x 50 picture of the About box.
inline constexpr const char* AboutPictureName = "RootlineIcon50";

// Every picture the program carries, by name.
QStringList PictureNames();
