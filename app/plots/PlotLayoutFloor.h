#pragma once

#include "plots/VtPlot.h"

// The smallest size the plot lays its axes out for, made the widget's minimum as well: a layout
// then never gives the plot less room than it draws in, which would cut it at its edges.
inline void setPlotLayoutFloor(VtPlot* plot, const QSize& floor) {
    plot->minLayoutSize = floor;
    plot->setMinimumSize(floor);
}
