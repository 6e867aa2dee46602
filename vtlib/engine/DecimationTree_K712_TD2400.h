/*
 * Declares the segmented 2400 Hz tree, whose depth argument decides whether stages below 300 Hz
 * are built.
 */
#pragma once

#include "vtlib/engine/DecimationTree_Base.h"
#include "vtlib/engine/TreeDepth.h"

// The segmented 2400 Hz level.
class DecimationTree_K712_TD2400 : public DecimationTree_Base {
public:
    // A combFilter at or below 1 Hz builds no comb.
    DecimationTree_K712_TD2400(double samplingRate, double minFrequency, char channelType, float eLineLength,
                               const CalibrationLUT& lut, unsigned int maxBlockLength, bool fieldUnits,
                               float combFilter, TreeDepth depth);
};
