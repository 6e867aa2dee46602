#pragma once

#include "plots/VtDblPlot.h"

// The editor's results plot. A frequency whose segments are all masked has no result: its
// read-out says so instead of showing a value that is not a number.
class CrossPowerResultsPlot : public VtDblPlot {
    Q_OBJECT
public:
    CrossPowerResultsPlot(VTPlotDataType x, VTPlotDataType topY, VTPlotDataType bottomY);

public slots:
    void updateSelectionPointLbl() override;
};
