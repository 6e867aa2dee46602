#pragma once

#include <QDoubleSpinBox>

#include <algorithm>

// Sets the box's usual range, widened so that it holds `stored`: a box that clamped a stored
// value would write the clamped value back at the next save.
inline void widenToHold(QDoubleSpinBox* box, double low, double high, double stored) {
    box->setRange(std::min(low, stored), std::max(high, stored));
}
