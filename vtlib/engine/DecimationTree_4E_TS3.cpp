/*
 * Builds the fixed tree of the 2400 Hz time-series level: a pre-whitened root and four chained
 * halvings, each node carrying one 68-window estimator.
 */
#include "vtlib/engine/DecimationTree_4E_TS3.h"

#include <string>

DecimationTree_4E_TS3::DecimationTree_4E_TS3(char channelType, float eLineLength, const CalibrationLUT& lut,
                                             bool fieldUnits)
    : DecimationTree_Base(2400, 1e-6) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, 2400, fieldUnits, "Decimation tree TS3 (AC coupled)");
    attach(root, channel, 68, defaultCycles, 0.5);
    auto stage = root;
    // Divisor runs 2, 4, 8 and 16, so each stage is named by its total division from 2400 Hz.
    for (int divisor = 2; divisor <= 16; divisor *= 2) {
        stage = addHalving(stage, "LEVEL 3 NODE 2400/" + std::to_string(divisor));
        attach(stage, channel, 68, defaultCycles, 0.5);
    }
    initEstimationParams();
}
