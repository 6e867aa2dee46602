/*
 * Draws one coloured cell per step over the slider's groove; setHighRangeCount stores how many
 * steps count as the high range and repaints.
 */
#include "common/Custom96kRangeSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

void Custom96kRangeSlider::setHighRangeCount(int count) {
    highRangeCount = count;
    update();
}

void Custom96kRangeSlider::paintEvent(QPaintEvent* event) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);

    QSlider::paintEvent(event);
    const int steps = maximum();
    if (steps > 0 && highRangeCount <= steps) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The groove less 8 px at each end is shared in whole pixels: a 216 px groove with maximum
        // 10 gives 20 px cells at x 8, 28, … 188.
        const int w = (groove.width() - 16) / steps;
        for (int i = 0; i < steps; ++i) {
            // Indices above steps − highRangeCount take light blue, the rest light green: with 10
            // steps and a count of 3, cells 8 and 9 are blue.
            const QColor colour = i > steps - highRangeCount ? QColor(153, 204, 255) : QColor(153, 255, 204);
            const QRectF cell(8 + i * w, groove.top() / 2, w, groove.height() * 2.5);
            painter.setBrush(colour);
            painter.drawRect(cell);
        }
    }
    QSlider::paintEvent(event);
}
