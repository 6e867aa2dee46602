#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// The continuous 30 Hz level, halved down to the minimum frequency.
class DecimationTree_K712_TD30 : public DecimationTree_Base {
public:
    DecimationTree_K712_TD30(double samplingRate, double minFrequency, char channelType, float eLineLength,
                             const CalibrationLUT& lut, unsigned int maxBlockLength, bool fieldUnits);
};
