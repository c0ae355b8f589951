#include "platform/ui/CustomControl.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <cstdlib>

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

template <class Work> void Guarded(Work&& work) {
    CallGuarded(
        [&] {
            work();
            return true;
        },
        false);
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = ::ShiftStateOf(modifiers);
    if (buttons & Qt::LeftButton) {
        shift |= ssLeft;
    }
    if (buttons & Qt::RightButton) {
        shift |= ssRight;
    }
    if (buttons & Qt::MiddleButton) {
        shift |= ssMiddle;
    }
    return shift;
}

bool ButtonOf(Qt::MouseButton qt, TMouseButton& button) {
    switch (qt) {
    case Qt::LeftButton:
        button = mbLeft;
        return true;
    case Qt::RightButton:
        button = mbRight;
        return true;
    case Qt::MiddleButton:
        button = mbMiddle;
        return true;
    default:
        return false;
    }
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
    Guarded([&] { Paint(); });
    Canvas_.End();
}

void TCustomControl::resizeEvent(QResizeEvent*) {
    // The frame and the client area both report their sizes here; only a
    // change of the client area is news.
    if (viewport()->size() != LastClientSize) {
        LastClientSize = viewport()->size();
        Pending &= QRegion(viewport()->rect());
        Guarded([&] { HandleSize(); });
    }
}

void TCustomControl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Guarded([&] { HandleFontChange(); });
    }
}

// Scroll bars.

void TCustomControl::ConnectScrollBar(TScrollBarKind bar) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    widget->setRange(0, 0);
    widget->setSingleStep(1);
    widget->setPageStep(1);
    connect(widget, &QAbstractSlider::actionTriggered, this,
            [this, bar](int action) { ScrollBarAction(bar, action); });
    connect(widget, &QAbstractSlider::sliderReleased, this,
            [this, bar] { ScrollBarReleased(bar); });
}

void TCustomControl::ScrollBarAction(TScrollBarKind bar, int action) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const int pos = widget->sliderPosition();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        break;
    case QAbstractSlider::SliderMove:
        if (widget->isSliderDown()) {
            code = scThumbTrack;
        } else if (pos != Positions[bar]) {
            code = pos > Positions[bar] ? scLineDown : scLineUp;
        }
        break;
    default:
        break;
    }
    if (code >= 0) {
        Guarded([&] { HandleScroll(bar, code, pos); });
    }
    if (!widget->isSliderDown()) {
        widget->setSliderPosition(Positions[bar]);
    }
}

void TCustomControl::ScrollBarReleased(TScrollBarKind bar) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const int pos = widget->sliderPosition();
    Guarded([&] { HandleScroll(bar, scThumbPosition, pos); });
    widget->setValue(Positions[bar]);
}

void TCustomControl::SetScrollRange(TScrollBarKind bar, int min, int max) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    widget->setRange(min, std::max(min, max));
    Positions[bar] = std::clamp(Positions[bar], widget->minimum(), widget->maximum());
}

void TCustomControl::SetScrollPos(TScrollBarKind bar, int pos) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    Positions[bar] = std::clamp(pos, widget->minimum(), widget->maximum());
    // While the thumb is dragged it stays under the mouse.
    if (!widget->isSliderDown()) {
        widget->setValue(Positions[bar]);
    }
}

int TCustomControl::ScrollRangeMin(TScrollBarKind bar) const {
    return (bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar())->minimum();
}

int TCustomControl::ScrollRangeMax(TScrollBarKind bar) const {
    return (bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar())->maximum();
}

bool TCustomControl::ScrollBarShown(TScrollBarKind bar) const {
    const Qt::ScrollBarPolicy policy =
        bar == sbHorizontal ? horizontalScrollBarPolicy() : verticalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff && ScrollRangeMin(bar) < ScrollRangeMax(bar);
}

int TCustomControl::SystemScrollBarSize(TScrollBarKind) {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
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
    Guarded([&] {
        if (entered) {
            HandleEnter();
        }
        HandleSetFocus(lost);
    });
}

void TCustomControl::focusOutEvent(QFocusEvent* event) {
    QWidget* gained = QApplication::focusWidget();
    const bool left = ChangesControl(*event, gained);
    Guarded([&] {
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

// Keys.

bool TCustomControl::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            WantsKey(vk::Tab, ::ShiftStateOf(*key))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TCustomControl::keyPressEvent(QKeyEvent* event) {
    // Tab moves between controls unless the control asks for it.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !WantsKey(vk::Tab, ::ShiftStateOf(*event))) {
        event->ignore();
        return;
    }
    Guarded([&] {
        std::uint16_t key = VirtualKeyOf(*event);
        if (key != 0) {
            HandleKeyDown(key, ::ShiftStateOf(*event));
        }
        if (const char32_t character = CharacterOf(*event)) {
            HandleCharacter(character);
        }
    });
    // Escape still reaches the window, so that a dialog can close on it.
    event->setAccepted(event->key() != Qt::Key_Escape);
}

void TCustomControl::keyReleaseEvent(QKeyEvent* event) {
    Guarded([&] {
        std::uint16_t key = VirtualKeyOf(*event);
        if (key != 0) {
            HandleKeyUp(key, ::ShiftStateOf(*event));
        }
    });
    event->accept();
}

void TCustomControl::HandleKeyDown(std::uint16_t& key, TShiftState shift) {
    if (OnKeyDown) {
        OnKeyDown(key, shift);
    }
}

void TCustomControl::HandleKeyUp(std::uint16_t& key, TShiftState shift) {
    if (OnKeyUp) {
        OnKeyUp(key, shift);
    }
}

void TCustomControl::HandleKeyPress(char32_t& key) {
    if (OnKeyPress) {
        OnKeyPress(key);
    }
}

void TCustomControl::HandleCharacter(char32_t character) {
    HandleKeyPress(character);
}

bool TCustomControl::WantsKey(std::uint16_t, TShiftState) {
    return false;
}

void TCustomControl::HandleClick() {
    if (OnClick) {
        OnClick();
    }
}

void TCustomControl::HandleDoubleClick() {
    if (OnDblClick) {
        OnDblClick();
    }
}

// Mouse.

// Qt reports the second press of a double click as a press followed by a
// double-click event; the control wants one press with the double-click flag,
// so it tells the two kinds of press apart itself, by Qt's own rule.
bool TCustomControl::IsDoublePress(const QMouseEvent& event) {
    const QPoint position = event.globalPosition().toPoint();
    const bool isDouble =
        LastPress.Valid && !LastPress.WasDouble && event.button() == LastPress.Button &&
        event.timestamp() - LastPress.Time < static_cast<std::uint64_t>(DoubleClickTime()) &&
        (position - LastPress.Position).manhattanLength() <=
            QGuiApplication::styleHints()->mouseDoubleClickDistance();
    LastPress = {event.timestamp(), event.button(), position, isDouble, true};
    return isDouble;
}

void TCustomControl::mousePressEvent(QMouseEvent* event) {
    CaptureReleased = false;
    const QPoint p = event->position().toPoint();
    LastMouse = {p.x(), p.y()};
    TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    DoubleDelivered = IsDoublePress(*event);
    if (DoubleDelivered) {
        shift |= ssDouble;
    }
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        Guarded([&] { HandleMouseDown(button, shift, p.x(), p.y()); });
    }
    UpdateCursor(p.x(), p.y());
    event->accept();
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A press just before it may already have carried the double-click flag.
    if (DoubleDelivered) {
        DoubleDelivered = false;
    } else {
        LastPress.WasDouble = true;
        const QPoint p = event->position().toPoint();
        LastMouse = {p.x(), p.y()};
        TMouseButton button;
        if (ButtonOf(event->button(), button)) {
            const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons()) | ssDouble;
            Guarded([&] { HandleMouseDown(button, shift, p.x(), p.y()); });
        }
    }
    event->accept();
}

void TCustomControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    LastMouse = {p.x(), p.y()};
    if (CaptureReleased && event->buttons() != Qt::NoButton) {
        return;
    }
    Guarded(
        [&] { HandleMouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
    UpdateCursor(p.x(), p.y());
    event->accept();
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    LastMouse = {p.x(), p.y()};
    if (CaptureReleased) {
        CaptureReleased = false;
        return;
    }
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        Guarded([&] {
            HandleMouseUp(button, ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
        });
    }
    UpdateCursor(p.x(), p.y());
    event->accept();
}

void TCustomControl::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        Guarded([&] { HandleMouseWheel(notches); });
    }
    event->accept();
}

void TCustomControl::HandleMouseWheel(int notches) {
    const int code = notches > 0 ? scLineUp : scLineDown;
    for (int i = 0; i < 3 * std::abs(notches); ++i) {
        HandleScroll(sbVertical, code, 0);
    }
}

void TCustomControl::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) {
        OnMouseDown(button, shift, x, y);
    }
}

void TCustomControl::HandleMouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) {
        OnMouseMove(shift, x, y);
    }
}

void TCustomControl::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) {
        OnMouseUp(button, shift, x, y);
    }
}

void TCustomControl::HandleScroll(TScrollBarKind, int, int) {}

TCursor TCustomControl::CursorAt(int, int) {
    return crDefault;
}

void TCustomControl::UpdateCursor(int x, int y) {
    TCursor cursor = crDefault;
    Guarded([&] { cursor = CursorAt(x, y); });
    switch (cursor) {
    case crHSplit:
        viewport()->setCursor(Qt::SplitHCursor);
        break;
    case crVSplit:
        viewport()->setCursor(Qt::SplitVCursor);
        break;
    case crDefault:
        viewport()->unsetCursor();
        break;
    }
}

// Timers.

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
            Guarded([&] { HandleTimer(which); });
            return;
        }
    }
    QAbstractScrollArea::timerEvent(event);
}

void TCustomControl::HandleTimer(int) {}
