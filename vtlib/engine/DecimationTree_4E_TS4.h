#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// A time-series level of the legacy KVR-4E receiver: 150 Hz, blocks of at most 150 samples.
class DecimationTree_4E_TS4 : public DecimationTree_Base {
public:
    DecimationTree_4E_TS4(char channelType, float eLineLength, const CalibrationLUT& lut, bool fieldUnits);
};
