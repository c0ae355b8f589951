#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Input.h"
#include "platform/ui/Rect.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRegion>
#include <array>
#include <cstdint>
#include <functional>
#include <map>

enum TScrollBarKind { sbHorizontal = 0, sbVertical = 1 };
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };
enum TCursor { crDefault, crHSplit, crVSplit };

// What a scroll bar reports: the user's action on it.
enum TScrollCode {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scThumbPosition = 4,
    scThumbTrack = 5,
    scTop = 6,
    scBottom = 7,
};

// How the window is made: its border and which scroll bars it may show.
struct TCreateParams {
    bool Border = false;
    bool HorzScrollBar = false;
    bool VertScrollBar = false;
};

// A windowed control that paints itself. Its client area is the part inside
// the frame and the scroll bars; every coordinate it hands out or takes is a
// client coordinate.
//
// Painting happens only in Paint, called with the canvas clipped to the area
// being repainted. Everything else marks areas invalid (never erased first:
// Paint covers what it repaints) or scrolls pixels; PendingRegion tells what
// is invalid and not yet painted.
//
// Input arrives through the Handle... hooks, each of which the base fires as
// its On... event. A scroll bar does not move by itself: it reports its code
// to HandleScroll, and the control sets its position. Exceptions thrown by a
// hook are shown by the top-level handler and never reach Qt.
class TCustomControl : public QAbstractScrollArea {
public:
    explicit TCustomControl(QWidget* parent = nullptr);
    ~TCustomControl() override;

    // Appearance.
    TColor Color() const { return Color_; }
    void SetColor(TColor color);
    bool ParentColor = false;
    const QFont& Font() const { return QWidget::font(); }
    void SetFont(const QFont& font) { QWidget::setFont(font); }
    TColor FontColor() const { return FontColor_; }
    void SetFontColor(TColor color);
    bool Ctl3D() const { return Ctl3D_; }
    void SetCtl3D(bool value);
    bool TabStop() const;
    void SetTabStop(bool value);
    TCanvas& Canvas() { return Canvas_; }

    // Placement and the client area.
    void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

    // The window exists for as long as the control does.
    bool HandleAllocated() const { return true; }
    // Applies CreateParams again, as re-creating the window would.
    void RecreateWnd();

    // Painting.
    void Invalidate();
    void InvalidateRect(const TRect& r);
    void Update();
    void ScrollWindow(int dx, int dy, const TRect& area);
    const QRegion& PendingRegion() const { return Pending; }

    // Scroll bars; an empty range hides a bar.
    void SetScrollRange(TScrollBarKind bar, int min, int max);
    void SetScrollPos(TScrollBarKind bar, int pos);
    int ScrollPos(TScrollBarKind bar) const { return Positions[bar]; }
    int ScrollRangeMin(TScrollBarKind bar) const;
    int ScrollRangeMax(TScrollBarKind bar) const;
    bool ScrollBarShown(TScrollBarKind bar) const;
    static int SystemScrollBarSize(TScrollBarKind bar);

    // Focus, the active control of the window, the mouse.
    bool Focused() const { return hasFocus(); }
    bool CanFocus() const;
    void SetFocus();
    bool IsActiveControl() const;
    void ReleaseCapture() { CaptureReleased = true; }
    TPoint MousePos() const { return LastMouse; }

    // Timers, told apart by their identifiers.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool TimerRunning(int id) const;

    std::function<void()> OnClick, OnDblClick, OnEnter, OnExit;
    std::function<void(std::uint16_t&key, TShiftState shift)> OnKeyDown, OnKeyUp;
    std::function<void(char32_t& key)> OnKeyPress;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown,
        OnMouseUp;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;

    // Hooks. The base versions fire the events above.
    virtual void Paint() {}
    virtual void CreateParams(TCreateParams& params);
    virtual void HandleClick();
    virtual void HandleDoubleClick();
    virtual void HandleKeyDown(std::uint16_t& key, TShiftState shift);
    virtual void HandleKeyUp(std::uint16_t& key, TShiftState shift);
    virtual void HandleKeyPress(char32_t& key);
    // A typed character as it arrives; the base passes it to HandleKeyPress.
    virtual void HandleCharacter(char32_t character);
    // Whether a key that normally moves between controls (Tab) goes to this one.
    virtual bool WantsKey(std::uint16_t key, TShiftState shift);
    virtual void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void HandleMouseMove(TShiftState shift, int x, int y);
    virtual void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The wheel scrolls three lines a notch through the vertical bar's codes.
    virtual void HandleMouseWheel(int notches);
    virtual void HandleScroll(TScrollBarKind bar, int code, int pos);
    virtual void HandleTimer(int id);
    virtual void HandleSize() {}
    virtual void HandleFontChange() {}
    virtual void HandleCtl3DChange() {}
    virtual void HandleSetFocus(QWidget* lost);
    virtual void HandleKillFocus(QWidget* gained);
    virtual void HandleEnter();
    virtual void HandleExit();
    virtual TCursor CursorAt(int x, int y);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void ConnectScrollBar(TScrollBarKind bar);
    void ScrollBarAction(TScrollBarKind bar, int action);
    void ScrollBarReleased(TScrollBarKind bar);
    void ApplyCreateParams();
    bool IsDoublePress(const QMouseEvent& event);
    bool ChangesControl(const QFocusEvent& event, QWidget* other) const;
    void UpdateCursor(int x, int y);

    TColor Color_ = clWindow;
    TColor FontColor_ = clWindowText;
    bool Ctl3D_ = true;
    TCanvas Canvas_;
    QRegion Pending;
    std::array<int, 2> Positions{0, 0};
    std::map<int, QBasicTimer> Timers;
    TPoint LastMouse;
    QSize LastClientSize;
    bool CaptureReleased = false;
    bool DoubleDelivered = false;
    struct {
        std::uint64_t Time = 0;
        Qt::MouseButton Button = Qt::NoButton;
        QPoint Position;
        bool WasDouble = false;
        bool Valid = false;
    } LastPress;
};
