/*
 * Turns the user's actions on a control's two Qt scroll bars into scroll codes for HandleScroll,
 * and answers the control's own range and position calls. Positions holds the place the control
 * has accepted for each bar, which can differ from where the slider stands. A user action is
 * therefore a request: the slider goes back to Positions after the handler, so the thumb stays
 * moved only if Positions was changed, as SetScrollPos does. ConnectScrollBar has to run for a bar
 * before its actions arrive here.
 */
#include "platform/ui/Application.h"
#include "platform/ui/CustomControl.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>

void TCustomControl::ConnectScrollBar(TScrollBarKind bar) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    // An empty range until SetScrollRange gives a real one, so ScrollBarShown answers false at
    // first.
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
    // Qt sends actionTriggered after moving the slider but before taking over the value, so this
    // is the place asked for, not yet the accepted one.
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
            // A move without a held thumb, such as a wheel turn, becomes a line step by its
            // direction: from 10 to 13 is one scLineDown with pos 13.
            code = pos > Positions[bar] ? scLineDown : scLineUp;
        }
        break;
    default:
        break;
    }
    if (code >= 0) {
        CallGuarded([&] { HandleScroll(bar, code, pos); });
    }
    if (!widget->isSliderDown()) {
        // Qt takes the slider position as the new value once this slot returns, so a request that
        // the handler ignored is undone here.
        widget->setSliderPosition(Positions[bar]);
    }
}

void TCustomControl::ScrollBarReleased(TScrollBarKind bar) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const int pos = widget->sliderPosition();
    CallGuarded([&] { HandleScroll(bar, scThumbPosition, pos); });
    widget->setValue(Positions[bar]);
}

void TCustomControl::SetScrollRange(TScrollBarKind bar, int min, int max) {
    QScrollBar* widget = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    widget->setRange(min, std::max(min, max));
    // Position 80 becomes 50 when the range shrinks to 0..50.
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

void TCustomControl::HandleScroll(TScrollBarKind, int, int) {}
