/*
 * Builds the 96 kHz tree: a pre-whitened root, a 4:1 stage to 24 kHz, then as much of the 24 kHz
 * section as depth asks for.
 */
#include "vtlib/engine/DecimationTree_K712_TD96k.h"

#include "vtlib/dsp/FirTables.h"

DecimationTree_K712_TD96k::DecimationTree_K712_TD96k(double samplingRate, double minFrequency,
                                                     char channelType, float eLineLength,
                                                     const CalibrationLUT& lut, unsigned int maxBlockLength,
                                                     bool fieldUnits, float combFilter, TreeDepth depth)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    auto x24 = root->addChild(FIR_65_DIV4, FIR_65_DIV4_N, 4, 1, "");
    const int d = static_cast<int>(depth);
    // Depth 3 or more attaches no estimator, leaving getEstimationParams empty; depth 1 or less
    // runs the section down to 300 Hz.
    if (d < 3)
        build24kSection(x24, channel, combFilter, d <= 1);
    initEstimationParams();
}
