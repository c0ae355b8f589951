#include "dialogs/ScreenCentre.h"

#include "platform/ui/FramePlace.h"

void CentreOnScreen(QWidget& window) {
    PlaceFrame(window, [](const QRect& screen, const QRect& frame) {
        return QRect(screen.left() + (screen.width() - frame.width()) / 2,
                     screen.top() + (screen.height() - frame.height()) / 2, frame.width(),
                     frame.height());
    });
}
