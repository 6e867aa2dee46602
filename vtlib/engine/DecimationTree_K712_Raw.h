#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// Full-rate data (24 kHz or 96 kHz) and continuous 24 kHz levels: the 24 kHz section, then
// halvings down to the minimum frequency.
class DecimationTree_K712_Raw : public DecimationTree_Base {
public:
    DecimationTree_K712_Raw(double samplingRate, double minFrequency, char channelType, float eLineLength,
                            const CalibrationLUT& lut, unsigned int maxBlockLength, bool fieldUnits,
                            float combFilter);
};
