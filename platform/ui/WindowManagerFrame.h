#pragma once

#include <QMargins>
#include <optional>

class QWidget;

// The frame that the window manager has put around a top-level window, as it
// tells it on X11 (_NET_FRAME_EXTENTS); nullopt when it has told none (yet),
// or on another window system.
std::optional<QMargins> WindowManagerFrame(const QWidget& window);
