#pragma once

#include "common/TimerSingleSlider.h"

// The set-up's minute slider as the form builds it: horizontal, wheel time-out 600 ms.
class PntTimerSlider : public TimerSingleSlider {
    Q_OBJECT
public:
    explicit PntTimerSlider(QWidget* parent = nullptr) : TimerSingleSlider(Qt::Horizontal, 600, parent) {}
};
