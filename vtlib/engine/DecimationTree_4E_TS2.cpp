/*
 * Builds the fixed tree of the 24000 Hz time-series level: a pre-whitened root taking blocks of up
 * to 2400 samples with two estimators, then three chained halvings with one estimator each.
 */
#include "vtlib/engine/DecimationTree_4E_TS2.h"

DecimationTree_4E_TS2::DecimationTree_4E_TS2(char channelType, float eLineLength, const CalibrationLUT& lut,
                                             bool fieldUnits)
    : DecimationTree_Base(24000, 1e-6) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, 2400, fieldUnits, "Decimation tree TS2 (AC coupled)");
    attach(root, channel, 30, {13, 11, 9}, 0.5);
    attach(root, channel, 60, defaultCycles, 0.5);
    auto s12 = addHalving(root, "LEVEL 2 NODE 24K/2");
    attach(s12, channel, 60, defaultCycles, 0.5);
    auto s6 = addHalving(s12, "LEVEL 2 NODE 24K/2/2");
    attach(s6, channel, 60, defaultCycles, 0.5);
    auto s3 = addHalving(s6, "LEVEL 2 NODE 24K/2/2/2");
    attach(s3, channel, 60, {15, 13}, 0.5);
    // Called last because it reads the estimators that the attach calls above collected.
    initEstimationParams();
}
