#pragma once

#include "common/SingleSlider.h"

class QTimer;

// A slider whose value jumps to a click outside the handle, and which tells when
// wheel scrolling has stopped (no wheel event for the timeout).
class TimerSingleSlider : public SingleSlider {
    Q_OBJECT
public:
    TimerSingleSlider(Qt::Orientation orientation, int mouseWheelTimeOutMilliSeconds,
                      QWidget* parent = nullptr);

    // The value a left press at x jumps to (the horizontal geometry whatever the orientation).
    int valueForPosition(int x) const;
    QRect handleRect() const;

signals:
    void mouseWheelStoppedScrolling();

public slots:
    void updateTimerInterval(int mouseWheelTimeOutMilliSeconds);
    void processTimerTimeout();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QTimer* timer = nullptr;
};
