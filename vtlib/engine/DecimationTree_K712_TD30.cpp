/*
 * Builds the continuous 30 Hz tree: an unwhitened root and a halving chain, each level estimated
 * on its own pre-whitened branch, with table and overlap switching from the fifth halving on.
 */
#include "vtlib/engine/DecimationTree_K712_TD30.h"

DecimationTree_K712_TD30::DecimationTree_K712_TD30(double samplingRate, double minFrequency, char channelType,
                                                   float eLineLength, const CalibrationLUT& lut,
                                                   unsigned int maxBlockLength, bool fieldUnits)
    : DecimationTree_Base(samplingRate, minFrequency) {
    makeRoot(false, maxBlockLength, fieldUnits);
    buildWhitenedLevels({channelType, eLineLength, lut}, 5);
    initEstimationParams();
}
