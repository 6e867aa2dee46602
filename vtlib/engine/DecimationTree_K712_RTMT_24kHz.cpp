/*
 * Builds the real-time 24 kHz tree: a pre-whitened root with a 30-window estimator on cycles {11}
 * and a 60-window one on {15, 11}, then three halvings with a 60-window estimator each, none
 * overlapping.
 */
#include "vtlib/engine/DecimationTree_K712_RTMT_24kHz.h"

DecimationTree_K712_RTMT_24kHz::DecimationTree_K712_RTMT_24kHz(double samplingRate, double minFrequency,
                                                               char channelType, float eLineLength,
                                                               const CalibrationLUT& lut,
                                                               unsigned int maxBlockLength, bool fieldUnits)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    attach(root, channel, 30, {11}, 0.0);
    attach(root, channel, 60, {15, 11}, 0.0);
    auto stage = root;
    // Fixed depth, whatever minFrequency is.
    for (int i = 0; i < 3; ++i) {
        stage = addHalving(stage);
        attach(stage, channel, 60, {15, 11}, 0.0);
    }
    initEstimationParams();
}
