#pragma once

#include "vtlib/engine/DecimationTree_Base.h"

// A time-series level of the legacy KVR-4E receiver: 24000 Hz, blocks of at most 2400 samples.
class DecimationTree_4E_TS2 : public DecimationTree_Base {
public:
    DecimationTree_4E_TS2(char channelType, float eLineLength, const CalibrationLUT& lut, bool fieldUnits);
};
