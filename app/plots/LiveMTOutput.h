#pragma once

#include "plots/PhaseUnit.h"
#include "plots/SiteGraphData.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <map>

// The MT result of a processing run still in progress: the averaged cross-powers handed out so
// far (kept in a result handler, which also writes the CSV) and the plot series computed from
// them, one entry per frequency in ascending order. Phase series follow `phaseUnit`.
class LiveMTOutput {
public:
    // Recomputes every series from the matrices; a frequency stored earlier stays in the handler.
    void setAvgMatrices(const std::map<double, CrossPowerAvgOut>& matrices);
    // Converts the stored phase series (XY, YX, their errors and the tipper phases) to the unit.
    void setPhaseUnit(PhaseUnit unit);
    void clearAll();
    void resetAllPlotData(int n);

    SiteGraphData data;
    PhaseUnit phaseUnit = PhaseUnit(0);
    MTResultFileHandler handler;

private:
    void update(int index, const MTOutParams& params);
};
