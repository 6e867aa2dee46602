#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// Few estimators and no window overlap, for real-time MT estimates.
class DecimationTree_K712_RTMT_2400Hz : public DecimationTree_Base {
public:
    DecimationTree_K712_RTMT_2400Hz(double samplingRate, double minFrequency, char channelType,
                                    float eLineLength, const CalibrationLUT& lut, unsigned int maxBlockLength,
                                    bool fieldUnits);
};
