#pragma once

#include "vtlib/engine/DecimationTree_Base.h"
#include "vtlib/engine/TreeDepth.h"

// The 96 kHz decimated level: a 4:1 stage to 24 kHz, then as much of the 24 kHz section as
// the lower levels of the recording do not cover.
class DecimationTree_K712_TD96k : public DecimationTree_Base {
public:
    DecimationTree_K712_TD96k(double samplingRate, double minFrequency, char channelType, float eLineLength,
                              const CalibrationLUT& lut, unsigned int maxBlockLength, bool fieldUnits,
                              float combFilter, TreeDepth depth);
};
