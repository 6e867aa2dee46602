/*
 * Makes a slider jump to a clicked position and report when wheel scrolling has ended. Each wheel
 * event restarts the timer, so a timeout arrives only after a quiet period of the set length.
 * processTimerTimeout then stops the timer, emits mouseWheelStoppedScrolling and hides the
 * tooltip, unless the handle is held down. Presses show the same tooltip and releases hide it.
 */
#include "common/TimerSingleSlider.h"

#include "common/SingleSliderTooltip.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>

TimerSingleSlider::TimerSingleSlider(Qt::Orientation orientation, int mouseWheelTimeOutMilliSeconds,
                                     QWidget* parent)
    : SingleSlider(orientation, parent) {
    timer = new QTimer(this);
    timer->setInterval(mouseWheelTimeOutMilliSeconds);
    connect(timer, &QTimer::timeout, this, &TimerSingleSlider::processTimerTimeout);
}

void TimerSingleSlider::updateTimerInterval(int mouseWheelTimeOutMilliSeconds) {
    timer->setInterval(mouseWheelTimeOutMilliSeconds);
}

void TimerSingleSlider::processTimerTimeout() {
    // Stopped so that one quiet period gives one signal.
    timer->stop();
    // While the handle is held no signal is sent and the tooltip stays open.
    if (isSliderDown())
        return;
    emit mouseWheelStoppedScrolling();
    tooltip->hide();
}

QRect TimerSingleSlider::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int TimerSingleSlider::valueForPosition(int x) const {
    // span is the distance the handle's left edge can travel. Example: width 200 and a handle 20
    // wide give span 180; with range 0..100 a press at x 90 yields 0 + 100 * 90 / 180 = 50.
    const int span = width() - handleRect().width();
    // A zero or negative span, where the widget is no wider than the handle, maps every press to
    // the minimum.
    if (x < 0 || span <= 0)
        return minimum();
    if (x > span)
        return maximum();
    return minimum() + static_cast<int>(static_cast<double>(maximum() - minimum()) * x / span);
}

void TimerSingleSlider::mousePressEvent(QMouseEvent* event) {
    // Presses on the handle itself are left to QSlider for dragging.
    if (event->button() == Qt::LeftButton && !handleRect().contains(event->pos())) {
        setValue(valueForPosition(event->pos().x()));
        if (tooltipEnabled)
            tooltip->show();
    }
    // The base class still receives every press, including those that jumped.
    QSlider::mousePressEvent(event);
}

void TimerSingleSlider::wheelEvent(QWheelEvent* event) {
    // Restarting on every event pushes the timeout past the last wheel step.
    timer->start();
    event->accept();
    if (tooltipEnabled)
        tooltip->show();
    QSlider::wheelEvent(event);
}

void TimerSingleSlider::mouseReleaseEvent(QMouseEvent* event) {
    tooltip->hide();
    QSlider::mouseReleaseEvent(event);
}
