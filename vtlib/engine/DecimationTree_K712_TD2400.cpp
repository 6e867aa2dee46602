/*
 * Builds the segmented 2400 Hz tree: an optional power-line comb, halvings through 1200 and 600 Hz
 * to a 300 Hz stage, and three more halvings when depth allows.
 */
#include "vtlib/engine/DecimationTree_K712_TD2400.h"

DecimationTree_K712_TD2400::DecimationTree_K712_TD2400(double samplingRate, double minFrequency,
                                                       char channelType, float eLineLength,
                                                       const CalibrationLUT& lut, unsigned int maxBlockLength,
                                                       bool fieldUnits, float combFilter, TreeDepth depth)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    auto x2400 = addCombStage(root, combFilter);
    attach(x2400, channel, 68, defaultCycles, 0.5);
    auto t1200 = addHalving(x2400);
    attach(t1200, channel, 68, defaultCycles, 0.5);
    auto t600 = addHalving(t1200);
    attach(t600, channel, 68, defaultCycles, 0.5);
    auto t300 = addHalving(t600);
    // The 300 Hz estimator is the only one here with no overlap.
    attach(t300, channel, 60, {13, 11, 9}, 0.0);
    // Only depth values of 0 or less, taken as int, add the 150, 75 and 37 Hz stages; otherwise
    // the tree ends at 300 Hz.
    if (static_cast<int>(depth) <= 0) {
        auto t150 = addHalving(t300);
        attach(t150, channel, 60, defaultCycles, 0.5);
        auto t75 = addHalving(t150);
        attach(t75, channel, 60, defaultCycles, 0.5);
        auto t37 = addHalving(t75);
        attach(t37, channel, 60, {15, 13}, 0.5);
    }
    initEstimationParams();
}
