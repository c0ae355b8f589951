#pragma once

#include <QRect>
#include <functional>

class QWidget;

// Where a top-level window's outer frame (the window with what the window
// manager draws around it) should stand: from the screen's geometry and the
// frame as it is now, whose size a window of fixed size keeps.
using TFrameRule = std::function<QRect(const QRect& screen, const QRect& frame)>;

// `frame` moved, and when it is larger than `area` and `resizable` cut, so
// that the whole of it lies inside `area`; a fixed frame larger than the area
// keeps its top left corner inside.
QRect KeptInside(const QRect& frame, const QRect& area, bool resizable);

// Puts the window's frame where `rule` and the screen's available area say,
// now and again whenever the frame changes during the moments after the
// window is shown: a window manager frames a window only after it appears, so
// a place taken before counts the frame as nothing. The watch ends once the
// window stands framed at its place, or after a few seconds. A later call
// replaces the rule.
void PlaceFrame(QWidget& window, TFrameRule rule);
