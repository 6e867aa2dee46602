/*
 * A slider with a floating value label: the constructor creates the label hidden, SetEnableToolTip
 * switches placement on or off, and updateHandleTooltip sets the text and moves the label under
 * the handle. Showing the label is left to the caller.
 */
#include "common/SingleSlider.h"

#include "common/SingleSliderTooltip.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

SingleSlider::SingleSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    tooltip = new SingleSliderTooltip(this);
    tooltip->hide();
}

void SingleSlider::SetEnableToolTip(bool enabled) {
    tooltipEnabled = enabled;
}

void SingleSlider::updateHandleTooltip(QString text) {
    if (!tooltipEnabled)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int x = QStyle::sliderPositionFromValue(minimum(), maximum(), value(), width(), false);
    const QPoint global = mapToGlobal(QPoint(x, handle.bottom() + 5));
    tooltip->setText(text);
    // Resizing first makes the new width known before the label is clamped to the screen.
    tooltip->adjustSize();

    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(global, QSize(1, 1));
    // Example: with the free area's right edge at 1919 and a 100 px label, a handle at x 1900 puts
    // the label at 1815.
    const int left = std::max(area.left() + 5, std::min(global.x(), area.right() - tooltip->width() - 4));
    tooltip->move(left, global.y());
}
