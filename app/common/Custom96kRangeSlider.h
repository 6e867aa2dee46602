#pragma once

#include "common/TimerSingleSlider.h"

// A TimerSingleSlider whose steps are drawn as cells, the top highRangeCount steps in
// a second colour.
class Custom96kRangeSlider : public TimerSingleSlider {
    Q_OBJECT
public:
    using TimerSingleSlider::TimerSingleSlider;

    void setHighRangeCount(int count);
    int getHighRangeCount() const { return highRangeCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int highRangeCount = 0;
};
