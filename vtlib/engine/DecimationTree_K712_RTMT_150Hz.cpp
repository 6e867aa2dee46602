/*
 * Builds the real-time tree for the 150 Hz level: a pre-whitened root and halvings down to the
 * minimum frequency, every estimator a 60-window one on cycles {15, 11} with zero overlap.
 */
#include "vtlib/engine/DecimationTree_K712_RTMT_150Hz.h"

DecimationTree_K712_RTMT_150Hz::DecimationTree_K712_RTMT_150Hz(double samplingRate, double minFrequency,
                                                               char channelType, float eLineLength,
                                                               const CalibrationLUT& lut,
                                                               unsigned int maxBlockLength, bool fieldUnits)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    attach(root, channel, 60, {15, 11}, 0.0);
    auto stage = root;
    // The root estimator is never tested, so at least one halving is always added.
    for (;;) {
        stage = addHalving(stage);
        auto est = attach(stage, channel, 60, {15, 11}, 0.0);
        if (reachedMinimum(*est))
            break;
    }
    initEstimationParams();
}
