#include "platform/ui/CustomControl.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimerEvent>

namespace {

// The widget that had the focus before the current one. Focus events do not
// say where the focus came from; the application's focus signal comes after
// them, so while a focus-in is handled this still names the widget that lost it.
QPointer<QWidget>& FocusBefore() {
    static QPointer<QWidget> widget;
    return widget;
}

void TrackFocus() {
    static bool connected = false;
    if (connected || qApp == nullptr) {
        return;
    }
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged,
                     [](QWidget*, QWidget* now) { FocusBefore() = now; });
}

} // namespace

TCustomControl::TCustomControl(QWidget* parent) : QAbstractScrollArea(parent) {
    TrackFocus();
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    ConnectScrollBar(sbHorizontal);
    ConnectScrollBar(sbVertical);
    ApplyCreateParams();
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::SetColor(TColor color) {
    if (color != Color_) {
        Color_ = color;
        Invalidate();
    }
}

void TCustomControl::SetFontColor(TColor color) {
    if (color != FontColor_) {
        FontColor_ = color;
        Invalidate();
    }
}

void TCustomControl::SetCtl3D(bool value) {
    if (value != Ctl3D_) {
        Ctl3D_ = value;
        ApplyCreateParams();
        HandleCtl3DChange();
    }
}

bool TCustomControl::TabStop() const {
    return focusPolicy() == Qt::StrongFocus;
}

void TCustomControl::SetTabStop(bool value) {
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TCustomControl::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

int TCustomControl::ClientWidth() const {
    return viewport()->width();
}
int TCustomControl::ClientHeight() const {
    return viewport()->height();
}

void TCustomControl::CreateParams(TCreateParams& params) {
    params.Border = true;
}

void TCustomControl::RecreateWnd() {
    ApplyCreateParams();
}

void TCustomControl::ApplyCreateParams() {
    TCreateParams params;
    CreateParams(params);
    if (!params.Border) {
        setFrameStyle(QFrame::NoFrame);
    } else if (Ctl3D_) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
    setHorizontalScrollBarPolicy(params.HorzScrollBar ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(params.VertScrollBar ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    Invalidate();
}

void TCustomControl::Invalidate() {
    Pending = QRegion(viewport()->rect());
    viewport()->update();
}

void TCustomControl::InvalidateRect(const TRect& r) {
    const QRect area = ToQRect(r) & viewport()->rect();
    if (area.isEmpty()) {
        return;
    }
    Pending += area;
    viewport()->update(area);
}

void TCustomControl::Update() {
    if (!Pending.isEmpty() && viewport()->isVisible()) {
        viewport()->repaint(Pending);
    }
}

void TCustomControl::ScrollWindow(int dx, int dy, const TRect& r) {
    const QRect area = ToQRect(r) & viewport()->rect();
    if (area.isEmpty() || (dx == 0 && dy == 0)) {
        return;
    }
    // What was invalid inside the area moves with the pixels; what the move
    // uncovers becomes invalid.
    const QRegion inside = Pending & area;
    Pending -= area;
    Pending += (inside.translated(dx, dy) & area);
    Pending += QRegion(area) - QRegion(area.translated(dx, dy));
    viewport()->scroll(dx, dy, area);
}

void TCustomControl::paintEvent(QPaintEvent* event) {
    Pending -= event->region();
    QPainter painter(viewport());
    Canvas_.Font = Font();
    Canvas_.FontColor = FontColor_;
    Canvas_.Begin(&painter, event->region());
    CallGuarded([&] { Paint(); });
    Canvas_.End();
}

void TCustomControl::resizeEvent(QResizeEvent*) {
    // The frame and the client area both report their sizes here; only a
    // change of the client area is news.
    if (viewport()->size() != LastClientSize) {
        LastClientSize = viewport()->size();
        Pending &= QRegion(viewport()->rect());
        CallGuarded([&] { HandleSize(); });
    }
}

void TCustomControl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        CallGuarded([&] { HandleFontChange(); });
    }
}

// Focus.

bool TCustomControl::CanFocus() const {
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

void TCustomControl::SetFocus() {
    setFocus(Qt::OtherFocusReason);
}

// A child window with the focus (an editor over a cell) keeps its control
// the active one.
bool TCustomControl::IsActiveControl() const {
    QWidget* focus = window()->focusWidget();
    return focus == this || (focus != nullptr && isAncestorOf(focus));
}

// Whether the focus moves between this control and another control of its
// window (not to or from a child of its own, not with the whole window).
bool TCustomControl::ChangesControl(const QFocusEvent& event, QWidget* other) const {
    return event.reason() != Qt::ActiveWindowFocusReason &&
           event.reason() != Qt::PopupFocusReason && !(other != nullptr && isAncestorOf(other));
}

void TCustomControl::focusInEvent(QFocusEvent* event) {
    // No call to the base: it would repaint the whole control.
    QWidget* lost = FocusBefore();
    const bool entered = ChangesControl(*event, lost);
    CallGuarded([&] {
        if (entered) {
            HandleEnter();
        }
        HandleSetFocus(lost);
    });
}

void TCustomControl::focusOutEvent(QFocusEvent* event) {
    QWidget* gained = QApplication::focusWidget();
    const bool left = ChangesControl(*event, gained);
    CallGuarded([&] {
        if (left) {
            HandleExit();
        }
        HandleKillFocus(gained);
    });
}

void TCustomControl::HandleSetFocus(QWidget*) {}
void TCustomControl::HandleKillFocus(QWidget*) {}

void TCustomControl::HandleEnter() {
    if (OnEnter) {
        OnEnter();
    }
}

void TCustomControl::HandleExit() {
    if (OnExit) {
        OnExit();
    }
}

void TCustomControl::SetTimer(int id, int milliseconds) {
    Timers[id].start(milliseconds, this);
}

void TCustomControl::KillTimer(int id) {
    auto found = Timers.find(id);
    if (found != Timers.end()) {
        found->second.stop();
        Timers.erase(found);
    }
}

bool TCustomControl::TimerRunning(int id) const {
    auto found = Timers.find(id);
    return found != Timers.end() && found->second.isActive();
}

void TCustomControl::timerEvent(QTimerEvent* event) {
    for (auto& [id, timer] : Timers) {
        if (timer.timerId() == event->timerId()) {
            const int which = id;
            CallGuarded([&] { HandleTimer(which); });
            return;
        }
    }
    QAbstractScrollArea::timerEvent(event);
}

void TCustomControl::HandleTimer(int) {}
