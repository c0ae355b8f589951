#include "platform/ui/FramePlace.h"

#include "platform/ui/WindowManagerFrame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int kWatchInterval = 20; // milliseconds
constexpr int kWatchTicks = 150;   // three seconds

int KeptInside(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

// The frame around the window's client area; none while it is not known.
// Where the window manager tells it (_NET_FRAME_EXTENTS on X11) that is the
// answer: Qt's own idea of the frame can stay at none when the window manager
// frames the window in the moment Qt first asks.
QMargins FrameMargins(const QWidget& window) {
    if (std::optional<QMargins> told = WindowManagerFrame(window)) {
        return *told;
    }
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // A frame that does not enclose the client area is a transient reading.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) {
        return {};
    }
    return margins;
}

bool IsResizable(const QWidget& window) {
    return window.minimumSize() != window.maximumSize();
}

// Owned by the window, so that it goes with it.
class TFramePlacer : public QObject {
public:
    explicit TFramePlacer(QWidget& window) : QObject(&window), window_(window) {
        timer_.setInterval(kWatchInterval);
        connect(&timer_, &QTimer::timeout, this, &TFramePlacer::Tick);
    }

    void Start(TFrameRule rule) {
        rule_ = std::move(rule);
        ticks_ = 0;
        Apply();
        timer_.start();
    }

private:
    // Whether the frame stands at its place now.
    bool Apply() {
        const QScreen* screen =
            window_.screen() != nullptr ? window_.screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            return true;
        }
        const QMargins margins = FrameMargins(window_);
        const QRect frame = window_.geometry().marginsAdded(margins);
        const bool resizable = IsResizable(window_);
        QRect wanted = rule_(screen->geometry(), frame);
        if (!resizable) {
            wanted.setSize(frame.size());
        }
        wanted = KeptInside(wanted, screen->availableGeometry(), resizable);
        if (wanted == frame) {
            return true;
        }
        // The client area, placed by itself: Qt's frame may not be the real one.
        window_.setGeometry(wanted.marginsRemoved(margins));
        return false;
    }

    void Tick() {
        const bool placed = Apply();
        // Framed and in place, or no frame coming: the window manager is done.
        if ((placed && !FrameMargins(window_).isNull()) || ++ticks_ >= kWatchTicks) {
            timer_.stop();
        }
    }

    QWidget& window_;
    TFrameRule rule_;
    QTimer timer_;
    int ticks_ = 0;
};

} // namespace

QRect KeptInside(const QRect& frame, const QRect& area, bool resizable) {
    QRect kept = frame;
    if (resizable) {
        kept.setWidth(std::min(frame.width(), area.width()));
        kept.setHeight(std::min(frame.height(), area.height()));
    }
    kept.moveTo(KeptInside(kept.left(), kept.width(), area.left(), area.width()),
                KeptInside(kept.top(), kept.height(), area.top(), area.height()));
    return kept;
}

void PlaceFrame(QWidget& window, TFrameRule rule) {
    TFramePlacer* placer = nullptr;
    for (QObject* child : window.children()) {
        if (auto* existing = dynamic_cast<TFramePlacer*>(child)) {
            placer = existing;
        }
    }
    if (placer == nullptr) {
        placer = new TFramePlacer(window);
    }
    placer->Start(std::move(rule));
}
