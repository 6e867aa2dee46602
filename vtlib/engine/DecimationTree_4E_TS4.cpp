/*
 * Builds the 150 Hz time-series tree: the root carries no estimator, and halvings follow until an
 * estimator reaches the minimum frequency, with overlap rising as the stage rate falls.
 */
#include "vtlib/engine/DecimationTree_4E_TS4.h"

#include <string>

DecimationTree_4E_TS4::DecimationTree_4E_TS4(char channelType, float eLineLength, const CalibrationLUT& lut,
                                             bool fieldUnits)
    : DecimationTree_Base(150, 1e-6) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, 150, fieldUnits, "Decimation tree TS4 (AC coupled)");
    auto stage = addHalving(root, "Decimation node Level 4 150/2");
    attach(stage, channel, 60, {13, 11, 9}, 0.5);
    unsigned long divisor = 4;
    double overlap = 0.5;
    for (;;) {
        stage = addHalving(stage, "Decimation node Level 4 150/" + std::to_string(divisor));
        divisor *= 2;
        // Chosen from the new stage itself: a quarter of its rate.
        const double g = 150.0 / (2.0 * static_cast<double>(divisor));
        // For the stage named 150/4, divisor is already 8, so g = 150 / 16 = 9.375 and overlap is
        // 0.5. g first falls to 0.5 or below at the stage named 150/128, which gets overlap 0.8.
        // At or below 0.005 the last overlap stays.
        if (g > 0.5)
            overlap = 0.5;
        else if (g > 0.05)
            overlap = 0.8;
        else if (g > 0.005)
            overlap = 0.9;
        auto est = attach(stage, channel, 60, defaultCycles, overlap);
        if (reachedMinimum(*est))
            break;
    }
    initEstimationParams();
}
