/*
 * Draws and drives a two-handle slider through QSlider's style machinery. Each handle is painted
 * and hit-tested with a style option that carries that handle's own value, while the groove and
 * tick marks are painted once without a handle. A press records which knob lies under the pointer.
 * Later moves map the pointer back to a value, keep it inside the drag limits and keep the lower
 * handle below the higher one, signalling only when a handle's value really changes. Release
 * clears the pressed state of both handles, which ends the drag.
 */
#include "plots/DoubleSlider.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>

// Both handles and both drag limits start at the ends of the range, with a tick at every step.
DoubleSlider::DoubleSlider(int minimum, int maximum, QWidget* parent)
    : QSlider(parent), lower(minimum), higher(maximum), lastLower(minimum), lastHigher(maximum),
      minimumLimit(minimum), maximumLimit(maximum) {
    setRange(minimum, maximum);
    setTickInterval(1);
    setSingleStep(1);
    setTickPosition(QSlider::TicksAbove);
}

void DoubleSlider::initStyleOption(QStyleOptionSlider* option, Handle handle) const {
    option->initFrom(this);
    option->subControls = QStyle::SC_None;
    option->activeSubControls = QStyle::SC_None;
    option->orientation = orientation();
    option->maximum = maximum();
    option->minimum = minimum();
    option->tickPosition = tickPosition();
    option->tickInterval = tickInterval();
    // A horizontal slider is drawn reversed when inverted appearance and right-to-left layout
    // disagree; a vertical one is reversed unless it is inverted.
    if (orientation() == Qt::Horizontal)
        option->upsideDown = invertedAppearance() != (option->direction == Qt::RightToLeft);
    else
        option->upsideDown = !invertedAppearance();
    // The direction is forced to left-to-right only after upsideDown has taken it into account, so
    // the style does not mirror the slider a second time.
    option->direction = Qt::LeftToRight;
    // The handle's value goes into both sliderPosition and sliderValue, so the style places the
    // knob of that one handle.
    const int value = handle == LowerHandle ? lower : higher;
    option->sliderPosition = value;
    option->sliderValue = value;
    option->singleStep = singleStep();
    option->pageStep = pageStep();
    if (orientation() == Qt::Horizontal)
        option->state |= QStyle::State_Horizontal;
}

// This is the number of pixels a knob can travel: the widget's length along its orientation minus
// the knob length. For example, 200 pixels wide with a 20-pixel knob gives 180.
int DoubleSlider::sliderSpan() const {
    QStyleOptionSlider option;
    initStyleOption(&option, LowerHandle);
    const int length = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    return (orientation() == Qt::Horizontal ? width() : height()) - length;
}

// Both handles give the same upsideDown, so the lower handle's option serves either of them.
int DoubleSlider::positionForValue(int value) const {
    QStyleOptionSlider option;
    initStyleOption(&option, LowerHandle);
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value, sliderSpan(), option.upsideDown);
}

int DoubleSlider::valueForPosition(int position) const {
    QStyleOptionSlider option;
    initStyleOption(&option, LowerHandle);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, sliderSpan(), option.upsideDown);
}

// Maps against the groove rather than the whole widget. The usable track runs from the groove's
// start to its end less one knob, and the pixel is measured from that start. For example, a groove
// from x 5 to 204 with a 20-pixel knob gives a span of 180 starting at 5.
int DoubleSlider::pixelPosToValue(int pixel) const {
    QStyleOptionSlider option;
    initStyleOption(&option, LowerHandle);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int least, greatest;
    if (orientation() == Qt::Horizontal) {
        least = groove.x();
        greatest = groove.right() - handle.width() + 1;
    } else {
        least = groove.y();
        greatest = groove.bottom() - handle.height() + 1;
    }
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pixel - least, greatest - least,
                                           option.upsideDown);
}

void DoubleSlider::drawHandle(QStylePainter* painter, Handle handle) const {
    QStyleOptionSlider option;
    initStyleOption(&option, handle);
    option.subControls = QStyle::SC_SliderHandle;
    // Only a handle whose press landed on its knob is drawn sunken; a press on the groove leaves
    // it plain.
    const QStyle::SubControl pressed = handle == LowerHandle ? lowerPressed : higherPressed;
    if (pressed == QStyle::SC_SliderHandle) {
        option.activeSubControls = pressed;
        option.state |= QStyle::State_Sunken;
    }
    painter->drawComplexControl(QStyle::CC_Slider, option);
}

// Stores the hit part as this handle's pressed part even when the press missed the knob, so the
// pressed state always reflects the latest press. On a knob, the handle becomes the active one and
// the slider is marked down with no repeat action.
bool DoubleSlider::handlePress(const QPoint& pos, Handle handle) {
    QStyleOptionSlider option;
    initStyleOption(&option, handle);
    QStyle::SubControl& pressed = handle == LowerHandle ? lowerPressed : higherPressed;
    const QStyle::SubControl old = pressed;
    pressed = style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this);
    const bool onKnob = pressed == QStyle::SC_SliderHandle;
    if (onKnob) {
        activeHandle = handle;
        triggerAction(QAbstractSlider::SliderMove);
        setRepeatAction(QAbstractSlider::SliderNoAction);
        setSliderDown(true);
    }
    // Only the area of the newly hit part is repainted, and only when that part changed.
    if (pressed != old)
        update(style()->subControlRect(QStyle::CC_Slider, &option, pressed, this));
    return onKnob;
}

void DoubleSlider::mousePressEvent(QMouseEvent* event) {
    // With an empty range there is nothing to drag, and the press is left to the parent.
    if (minimum() == maximum()) {
        event->ignore();
        return;
    }
    // The higher handle wins when both knobs lie under the pointer.
    if (!handlePress(event->pos(), HigherHandle))
        handlePress(event->pos(), LowerHandle);
    event->accept();
}

void DoubleSlider::mouseMoveEvent(QMouseEvent* event) {
    if (lowerPressed != QStyle::SC_SliderHandle && higherPressed != QStyle::SC_SliderHandle) {
        event->ignore();
        return;
    }
    const int pixel = orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y();
    int value = pixelPosToValue(pixel);
    // A pointer beyond the limits leaves both handles where they are instead of pinning them to
    // the limit.
    if (value > maximumLimit || value < minimumLimit) {
        event->ignore();
        return;
    }
    // The lower handle stays at least one step below the higher one and the higher one above the
    // lower, so they never meet. lastLower and lastHigher keep an unchanged value from being
    // signalled again.
    if (lowerPressed == QStyle::SC_SliderHandle) {
        value = qMin(value, higher - 1);
        lower = value;
        if (value != lastLower) {
            lastLower = value;
            emit lowerChanged(value);
            emit lowerPosChanged(positionForValue(value));
        }
    } else {
        value = qMax(value, lower + 1);
        higher = value;
        if (value != lastHigher) {
            lastHigher = value;
            emit higherChanged(value);
            emit higherPosChanged(positionForValue(value));
        }
    }
    update();
    // sliderMoved is sent on every accepted move, changed or not, with the clamped value.
    emit sliderMoved(value);
}

void DoubleSlider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    setSliderDown(false);
    // With neither part pressed, mouseMoveEvent ignores moves until a knob is pressed again.
    lowerPressed = QStyle::SC_None;
    higherPressed = QStyle::SC_None;
    update();
}

void DoubleSlider::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option, LowerHandle);
    // The groove and ticks are drawn with no handle, and the position is set to the minimum.
    option.sliderPosition = minimum();
    option.sliderValue = minimum();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    painter.drawComplexControl(QStyle::CC_Slider, option);
    // The active handle is drawn last so that it lies on top.
    if (activeHandle == LowerHandle) {
        drawHandle(&painter, HigherHandle);
        drawHandle(&painter, LowerHandle);
    } else {
        drawHandle(&painter, LowerHandle);
        drawHandle(&painter, HigherHandle);
    }
}
