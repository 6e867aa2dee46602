#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// The continuous 150 Hz level, halved down to the minimum frequency.
class DecimationTree_K712_TD150 : public DecimationTree_Base {
public:
    DecimationTree_K712_TD150(double samplingRate, double minFrequency, char channelType, float eLineLength,
                              const CalibrationLUT& lut, unsigned int maxBlockLength, bool fieldUnits);
};
