#pragma once

#include "vtlib/engine/DecimationTree_Base.h"
#include "vtlib/engine/TreeDepth.h"

// The segmented 24 kHz level: the 24 kHz section, down to 8.125 Hz when no lower level exists.
class DecimationTree_K712_TD24k : public DecimationTree_Base {
public:
    DecimationTree_K712_TD24k(double samplingRate, double minFrequency, char channelType, float eLineLength,
                              const CalibrationLUT& lut, unsigned int maxBlockLength, bool fieldUnits,
                              float combFilter, TreeDepth depth);
};
