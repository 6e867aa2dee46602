#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// The continuous 2400 Hz level: the 2400 Hz stages, then halvings down to the minimum frequency.
class DecimationTree_K712_TD2400_Cont : public DecimationTree_Base {
public:
    DecimationTree_K712_TD2400_Cont(double samplingRate, double minFrequency, char channelType,
                                    float eLineLength, const CalibrationLUT& lut, unsigned int maxBlockLength,
                                    bool fieldUnits, float combFilter);
};
