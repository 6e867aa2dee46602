/*
 * Builds the real-time 2400 Hz tree: a pre-whitened root with 34- and 68-window estimators, then
 * three halvings with one 68-window estimator each, all on cycles {15, 11} with zero overlap.
 */
#include "vtlib/engine/DecimationTree_K712_RTMT_2400Hz.h"

DecimationTree_K712_RTMT_2400Hz::DecimationTree_K712_RTMT_2400Hz(double samplingRate, double minFrequency,
                                                                 char channelType, float eLineLength,
                                                                 const CalibrationLUT& lut,
                                                                 unsigned int maxBlockLength, bool fieldUnits)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    attach(root, channel, 34, {15, 11}, 0.0);
    attach(root, channel, 68, {15, 11}, 0.0);
    auto stage = root;
    // Fixed depth: minFrequency does not shape this tree.
    for (int i = 0; i < 3; ++i) {
        stage = addHalving(stage);
        attach(stage, channel, 68, {15, 11}, 0.0);
    }
    initEstimationParams();
}
